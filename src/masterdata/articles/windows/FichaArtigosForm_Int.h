#pragma once

// What the article card's files share.

#include <QString>

namespace ficha_artigos_int {

inline QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace ficha_artigos_int
