#pragma once

#include <QByteArray>
#include <QString>

namespace nuvlo::platformgui {

// The session's clipboard. Setting a value replaces everything the clipboard held, so no stale
// format of an earlier copy is pasted.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual void setText(const QString& text) = 0;
    // An encoded PNG, offered as image/png exactly as given (never decoded again); true when the
    // clipboard took it.
    virtual bool setPNG(const QByteArray& png) = 0;
};

}  // namespace nuvlo::platformgui
