#pragma once

// The update feed: an RSS document whose items describe released versions. Each item gives its
// version in the appcast namespace (kAppcastNamespace):
//
//     <rss version="2.0" xmlns:appcast="urn:nuvlo:appcast">
//       <channel>
//         <item>
//           <title>Nuvlo Capture 1.2</title>
//           <link>https://example.com/download</link>       (the download page; optional)
//           <appcast:version>1.2.0</appcast:version>         (compared with the running version)
//           <appcast:shortVersionString>1.2</appcast:shortVersionString>   (shown to people)
//         </item>
//       </channel>
//     </rss>
//
// Read with expat. The reader takes at most kMaxFeedBytes, refuses any document type
// declaration (no DTD, so no entity can expand), and bounds nesting, text lengths and items.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Updates/VersionNumber.h"

namespace nuvlo::platform {

inline constexpr std::string_view kAppcastNamespace = "urn:nuvlo:appcast";

struct AppcastItem {
    std::string title;
    std::string link;          // as written; callers open only https links
    std::string version;       // the machine version, else the short version
    std::string shortVersion;  // the version people see, else the machine version
    VersionNumber versionNumber;
};

struct AppcastFeed {
    static constexpr std::size_t kMaxFeedBytes = 1024 * 1024;
    static constexpr std::size_t kMaxItems = 500;
    static constexpr std::size_t kMaxTextLength = 4096;
    static constexpr int kMaxDepth = 32;

    // Items whose version is a version number, in feed order.
    std::vector<AppcastItem> items;
    // Items left out because their version is missing or not a version number.
    std::size_t skippedItems = 0;

    // Throws UpdateError: feedTooLarge, feedRefused (a DTD), malformedFeed (not XML, or the root
    // is not <rss>).
    static AppcastFeed parse(std::string_view xml);

    // The item with the highest version, or nothing when there are none.
    const AppcastItem* newest() const;
    // The newest item when it is newer than `current`.
    std::optional<AppcastItem> updateNewerThan(const VersionNumber& current) const;
};

}  // namespace nuvlo::platform
