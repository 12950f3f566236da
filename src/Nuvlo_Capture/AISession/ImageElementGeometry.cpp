#include "Nuvlo_Capture/AISession/ImageElementGeometry.h"

#include <QStringList>
#include <QUrlQuery>

#include <charconv>
#include <cmath>

namespace nuvlo::capture {

namespace {

// The whole text as a decimal number; leading white space or trailing characters refuse it.
std::optional<double> decimalNumber(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return std::nullopt;
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [pointer, error] = std::from_chars(bytes.constData(), end, value);
    if (error != std::errc() || pointer != end) return std::nullopt;
    return value;
}

QString queryValue(const QStringList& pieces, const QString& prefix) {
    for (const QString& piece : pieces) {
        if (piece.startsWith(prefix)) return piece.mid(piece.lastIndexOf('=') + 1);
    }
    return QString::number(ImageElementGeometry::kDefaultSide);
}

}  // namespace

std::optional<QUrl> ImageElementGeometry::webURL(const std::string& urlString) {
    if (urlString.empty()) return std::nullopt;
    const QUrl url(QString::fromStdString(urlString), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != "https" && scheme != "http") return std::nullopt;
    return url;
}

std::optional<QSizeF> ImageElementGeometry::imageSize(const std::string& urlString) {
    const auto url = webURL(urlString);
    if (!url) return std::nullopt;
    if (!url->hasQuery() || url->query(QUrl::FullyEncoded).isEmpty()) return QSizeF(kDefaultSide, kDefaultSide);
    const QStringList pieces = url->query(QUrl::FullyEncoded).split('&');
    const auto width = decimalNumber(queryValue(pieces, "width="));
    const auto height = decimalNumber(queryValue(pieces, "height="));
    if (!width || !height) return std::nullopt;
    return QSizeF(*width, *height);
}

QSizeF ImageElementGeometry::displaySize(std::optional<QSizeF> imageSize, double containerWidth) {
    const double box = kBoxFraction * containerWidth;
    if (!imageSize || !(imageSize->width() > 0) || !(imageSize->height() > 0) || !std::isfinite(imageSize->width()) ||
        !std::isfinite(imageSize->height())) {
        return QSizeF(box, box);
    }
    const double width = imageSize->width();
    const double height = imageSize->height();
    if (width > height) return QSizeF(box, box * height / width);
    return QSizeF(box * width / height, box);
}

std::optional<QUrl> ImageElementGeometry::thumbnailURL(const std::string& urlString) {
    auto url = webURL(urlString);
    if (!url) return std::nullopt;
    QUrlQuery query(*url);
    if (!query.hasQueryItem(kProcessingItem)) return url;
    auto items = query.queryItems(QUrl::FullyEncoded);
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->first == QLatin1String(kProcessingItem)) {
            items.erase(it);
            break;
        }
    }
    items.append(qMakePair(QString::fromLatin1(kProcessingItem), QString::fromLatin1(kThumbnailProcessing)));
    QUrlQuery rebuilt;
    rebuilt.setQueryItems(items);
    url->setQuery(rebuilt);
    return url;
}

QString ImageElementGeometry::withoutQuery(const QUrl& url) {
    const QString text = url.toString(QUrl::FullyEncoded);
    const auto mark = text.indexOf('?');
    return mark < 0 ? text : text.left(mark);
}

}  // namespace nuvlo::capture
