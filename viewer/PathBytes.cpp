#include "viewer/PathBytes.h"

#include "core/ShownText.h"

namespace quorrel {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char16_t unit) {
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

}  // namespace

QString PathBytes::FromBytes(std::string_view bytes) {
    QString path;
    path.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t from = 0;  // the start of the valid UTF-8 not yet taken
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = ShownText::Utf8Length(bytes, i);
        if (length != 0) {
            i += length;
            continue;
        }
        path += QString::fromUtf8(bytes.data() + from, static_cast<qsizetype>(i - from));
        path += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i])));
        from = ++i;
    }
    path += QString::fromUtf8(bytes.data() + from, static_cast<qsizetype>(bytes.size() - from));
    return path;
}

std::string PathBytes::Bytes(const QString& path) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(path.size()));
    qsizetype from = 0;  // the start of the characters not yet taken
    const auto take = [&](qsizetype to) {
        const QByteArray utf8 = QStringView(path).mid(from, to - from).toUtf8();
        bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // A low surrogate after a high one is half of a character, not an escaped byte.
        const bool paired = i > 0 && path[i - 1].isHighSurrogate();
        if (!IsEscapedByte(unit) || paired) continue;
        take(i);
        bytes.push_back(static_cast<char>(unit - kEscapeBase));
        from = i + 1;
    }
    take(path.size());
    return bytes;
}

QString PathBytes::Shown(const QString& path) {
    return QString::fromStdString(ShownText::Of(Bytes(path)));
}

}  // namespace quorrel
