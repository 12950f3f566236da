#pragma once

// The sizing rules of an embed block, apart from any view: which embed code is a tweet, what of
// the code goes into the page, and the heights. Without a stored height the web view is as tall
// as the page reports, scaled to the width it gets, plus 10 points, never over 10,000 points;
// the block is at least 100 points tall with the web view centred in it.

#include <QString>

#include <cstdint>
#include <optional>

namespace nuvlo::editor {

inline constexpr double kEmbedMinimumBlockHeight = 100;
inline constexpr double kEmbedMaximumWebHeight = 10'000;

bool isTweetEmbed(const QString& code);

// A tweet's code is its blockquote on the first line; the widget's own script tag follows it and
// is left out. Other code goes in whole.
QString embedMarkup(const QString& code);

// The web view's height H at the width available.
double embedWebViewHeight(std::optional<std::int64_t> storedHeight, double availableWidth, std::optional<double> webWidth,
                          std::optional<double> webHeight);

double embedBlockHeight(double webViewHeight);

}  // namespace nuvlo::editor
