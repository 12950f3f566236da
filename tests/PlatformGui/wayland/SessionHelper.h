#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nuvlo::testing {

// Runs a helper program of the session while the event loop goes on (the program may need us
// to answer, as wl-paste does when it reads our clipboard); its standard output, or a
// std::runtime_error naming what went wrong.
QByteArray runHelper(const QString& program, const QStringList& arguments);

// The PNG the session's clipboard offers, read by wl-paste as another program would. The
// clipboard is the compositor's: it holds our selection once it has read our request, which may
// come after another client asks, so an empty clipboard is asked again for a short while.
QByteArray pastedPNG();

}  // namespace nuvlo::testing
