#pragma once

#include <QString>
#include <string>

// Texts and paths between the run's byte strings and Qt, in the encoding of file names.
class LocalText {
public:
    static QString ToQt(const std::string& bytes);
    static std::string ToBytes(const QString& text);
};
