/*
 * Both directions use QFile's name encoding, so text is decoded and encoded as Qt's file functions
 * treat file names.
 */
#include "ui/LocalText.h"

#include <QByteArray>
#include <QFile>

namespace quorrel {

QString LocalText::ToQt(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string LocalText::ToBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace quorrel
