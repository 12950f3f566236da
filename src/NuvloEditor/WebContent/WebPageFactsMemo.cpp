/*
 * Caches page facts in a child object of the fetcher, keyed by normalized address. Callers go
 * through of(), which finds or makes that child and drops facts read under another address rule.
 */
#include "NuvloEditor/WebContent/WebPageFactsMemo.h"

#include "Platform/Network/WebPageFetcher.h"

namespace nuvlo::editor {

namespace {
// Spellings of one path share an entry: /a/../b and /b give the same key.
QString keyOf(const QUrl& address) { return address.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded); }
}  // namespace

WebPageFactsMemo::WebPageFactsMemo(QObject* parent) : QObject(parent), facts_(kCapacity) {}

WebPageFactsMemo& WebPageFactsMemo::of(platform::WebPageFetcher& fetcher) {
    auto* memo = fetcher.findChild<WebPageFactsMemo*>(QString(), Qt::FindDirectChildrenOnly);
    if (!memo) memo = new WebPageFactsMemo(&fetcher);
    if (memo->readWithPrivateAddresses_ != fetcher.options().allowPrivateAddresses) {
        memo->facts_.clear();
        memo->readWithPrivateAddresses_ = fetcher.options().allowPrivateAddresses;
    }
    return *memo;
}

std::optional<WebPageFacts> WebPageFactsMemo::find(const QUrl& address) const {
    if (const WebPageFacts* facts = facts_.object(keyOf(address))) return *facts;
    return std::nullopt;
}

void WebPageFactsMemo::keep(const QUrl& address, const WebPageFacts& facts) {
    // The cache owns the new object and counts it as cost 1, so past 256 entries it deletes the
    // least recently used.
    facts_.insert(keyOf(address), new WebPageFacts(facts));
}

}  // namespace nuvlo::editor
