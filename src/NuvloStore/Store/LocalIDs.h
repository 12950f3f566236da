#pragma once

#include <QUuid>

#include <string>

namespace nuvlo::store::detail {

// A fresh random ID in its canonical upper-case text form, for things the store lists before
// the service has named them.
inline std::string newLocalID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

}  // namespace nuvlo::store::detail
