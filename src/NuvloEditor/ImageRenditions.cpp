#include "NuvloEditor/ImageRenditions.h"

#include <QUrlQuery>

namespace nuvlo::editor {

namespace {
constexpr auto kRenditionKey = "x-oss-process";
constexpr auto kPreviewRendition = "image/format,jpg/auto-orient,1/resize,w_500/";
constexpr auto kViewerRendition = "image/format,jpg/auto-orient,1/resize,w_1440/";

QUrl withRendition(const QUrl& stored, const char* rendition) {
    QUrl url = stored;
    QUrlQuery query(url);
    query.addQueryItem(QString::fromLatin1(kRenditionKey), QString::fromLatin1(rendition));
    url.setQuery(query);
    return url;
}

bool queryAllowed(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case '-': case '.':
    case '/': case ':': case ';': case '=': case '?': case '@': case '_': case '~': return true;
    default: return false;
    }
}
}  // namespace

bool isGIF(const QUrl& url) {
    const QString path = url.path();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && path.indexOf(QLatin1Char('/'), dot) < 0 && path.mid(dot + 1) == QLatin1String("gif");
}

ImageRenditions::ImageRenditions(const QUrl& stored) {
    if (isGIF(stored)) {
        url = previewURL = stored;
        return;
    }
    previewURL = withRendition(stored, kPreviewRendition);
    url = withRendition(stored, kViewerRendition);
}

std::optional<QUrl> storedImageURL(std::string_view text) {
    if (text.empty()) return std::nullopt;
    QByteArray encoded;
    encoded.reserve(static_cast<qsizetype>(text.size()));
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (queryAllowed(c)) {
            encoded.append(ch);
        } else {
            encoded.append('%').append(kHex[c >> 4]).append(kHex[c & 0xF]);
        }
    }
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) return std::nullopt;
    return url;
}

}  // namespace nuvlo::editor
