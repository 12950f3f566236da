#pragma once

// What the program and its web engine module (webengine-embeds) share. Qt WebEngine is large: it
// brings Chromium and, through the GL context it shares with the windows, the GL driver. Most
// posts embed nothing, so it lives in a module of its own that EmbedWebEngineModule loads when
// the first embed needs a live view. This header is the whole contract between the two sides:
// plain C++ and Qt's widget types, never a Qt WebEngine type.
//
// The module exports one C function, kEmbedWebEngineEntryName, returning its EmbedWebEngineEntry.
// The entry's version is read before anything else of it, so a module built against another
// shape of this header is refused instead of called.

#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace nuvlo::editor {

// Raise it with any change to the types below.
inline constexpr int kEmbedWebEngineInterfaceVersion = 1;
inline constexpr const char* kEmbedWebEngineEntryName = "nuvloEmbedWebEngineEntry";

class EmbedWebEngine {
public:
    virtual ~EmbedWebEngine() = default;
    // A web view, child of `owner`, that shows `markup` in a sandboxed frame of a page of ours;
    // `loaded` runs once the markup is in its frame. The caller owns the view (deleting it is
    // enough) and deletes every view before the engine.
    virtual QWidget* makeView(QWidget* owner, const QString& markup, std::function<void()> loaded) = 0;
};

// What the program lends the module. The module keeps no copy of the program's own state (it
// links none of the program's libraries), so links go through here.
struct EmbedWebEngineHost {
    // A link the user asked to open in a new window: the program decides whether it is one to open.
    std::function<void(const QUrl&)> openLink;
};

struct EmbedWebEngineEntry {
    int interfaceVersion;  // first, so that any module can be asked
    EmbedWebEngine* (*create)(EmbedWebEngineHost host);
};

using EmbedWebEngineEntryFunction = const EmbedWebEngineEntry* (*)();

}  // namespace nuvlo::editor
