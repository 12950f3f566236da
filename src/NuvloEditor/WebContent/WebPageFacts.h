#pragma once

// What a link preview shows of a page: its title, description and cover image address, read
// from the page's meta tags (og:title; og:description or the description; og:image or an
// itemprop image) and its title element. A later tag replaces what an earlier one set, and a
// tag without a content attribute sets empty text. A page whose bytes are not UTF-8 yields no
// facts: the preview never guesses at an encoding.

#include <QByteArray>
#include <QString>

namespace nuvlo::editor {

struct WebPageFacts {
    QString title;
    QString description;
    QString cover;

    bool operator==(const WebPageFacts&) const = default;
};

WebPageFacts readWebPageFacts(const QByteArray& body);

}  // namespace nuvlo::editor
