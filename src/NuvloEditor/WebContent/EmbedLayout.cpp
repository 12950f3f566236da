#include "NuvloEditor/WebContent/EmbedLayout.h"

#include <algorithm>
#include <cmath>

namespace nuvlo::editor {

bool isTweetEmbed(const QString& code) { return code.contains(u"twitter-"); }

QString embedMarkup(const QString& code) {
    if (!isTweetEmbed(code)) return code;
    const qsizetype lineEnd = code.indexOf(u'\n');
    return lineEnd < 0 ? code : code.left(lineEnd);
}

double embedWebViewHeight(std::optional<std::int64_t> storedHeight, double availableWidth, std::optional<double> webWidth,
                          std::optional<double> webHeight) {
    if (storedHeight) return static_cast<double>(*storedHeight);
    const double height = availableWidth / webWidth.value_or(availableWidth) * webHeight.value_or(0) + 10;
    if (std::isnan(height)) return kEmbedMaximumWebHeight;
    return std::min(height, kEmbedMaximumWebHeight);
}

double embedBlockHeight(double webViewHeight) { return std::max(webViewHeight, kEmbedMinimumBlockHeight); }

}  // namespace nuvlo::editor
