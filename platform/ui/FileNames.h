// File names between our code and Qt. Our code keeps a file name as the
// bytes the system gives (argv, directory entries, the recent-documents
// file); Qt keeps text as UTF-16. QString::fromStdString and
// QFile::decodeName turn every byte that is not UTF-8 into U+FFFD, so a file
// whose name is not UTF-8 could never be opened again once its name had
// passed through Qt. Here well-formed UTF-8 becomes its characters, and
// every other byte becomes an unpaired low surrogate U+DC80..U+DCFF that
// turns back into that byte (the "surrogate escape" of Python's file
// names): any name survives the way through Qt and back.
//
// Use these wherever a path crosses into Qt to come back as a path (an
// argument, a gallery item's identity); text only shown to the user may go
// through QString::fromStdString.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace jov::platform::ui {

QString PathToQt(std::string_view path);
std::string PathFromQt(const QString& text);

}  // namespace jov::platform::ui
