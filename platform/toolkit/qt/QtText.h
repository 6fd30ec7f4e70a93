#pragma once

#include <QFile>
#include <QString>
#include <filesystem>
#include <string_view>

#include "text/Gbk.h"
#include "text/Text.h"

namespace singrove {

// A GBK text as the window shows it.
inline QString ToQString(std::string_view text) {
  return QString::fromStdString(GbkToUtf8(text));
}

// A UTF-8 text (the archive window's) as the window shows it.
inline QString Utf8ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A window string as GBK text; characters GBK cannot hold are substituted.
inline Text FromQString(const QString& text) {
  return Gbk(text.toStdString());
}

// A path as the window shows it, every character kept.
inline QString PathToQString(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.native());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

// The path that a window string names, every character kept.
inline std::filesystem::path ToPath(const QString& text) {
#ifdef _WIN32
  return std::filesystem::path(text.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

}  // namespace singrove
