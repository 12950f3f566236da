#pragma once

// The facts read from each bookmarked page, by address, so that a card shown again (scrolled
// back to, a post opened again) neither fetches nor reads its page a second time. One memo
// lives beside each page fetcher, as long as it does; only pages that were read are kept, so a
// page that could not be fetched is tried again the next time. Main thread only.

#include <QCache>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

#include "NuvloEditor/WebContent/WebPageFacts.h"

namespace nuvlo::platform {
class WebPageFetcher;
}

namespace nuvlo::editor {

class WebPageFactsMemo : public QObject {
    Q_OBJECT

public:
    static constexpr int kCapacity = 256;  // pages

    // The memo of this fetcher, made on first use; emptied when the fetcher's address rule has
    // changed since.
    static WebPageFactsMemo& of(platform::WebPageFetcher& fetcher);

    std::optional<WebPageFacts> find(const QUrl& address) const;
    void keep(const QUrl& address, const WebPageFacts& facts);

private:
    explicit WebPageFactsMemo(QObject* parent);
    QCache<QString, WebPageFacts> facts_;
    // The fetcher's address rule the facts were read under: a change of rule forgets them.
    bool readWithPrivateAddresses_ = false;
};

}  // namespace nuvlo::editor
