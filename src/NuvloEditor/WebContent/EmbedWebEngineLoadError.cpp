#include "NuvloEditor/WebContent/EmbedWebEngineLoadError.h"

namespace nuvlo::editor {

namespace {

const char* describe(EmbedWebEngineLoadError::Reason reason) {
    using Reason = EmbedWebEngineLoadError::Reason;
    switch (reason) {
    case Reason::notFound: return "no web engine module at";
    case Reason::notLoadable: return "cannot load the web engine module";
    case Reason::noEntry: return "no entry function in the web engine module";
    case Reason::wrongVersion: return "another interface version in the web engine module";
    }
    return "cannot use the web engine module";
}

}  // namespace

EmbedWebEngineLoadError::EmbedWebEngineLoadError(Reason reason, QString path, const QString& detail)
    : std::runtime_error(std::string(describe(reason)) + " " + path.toStdString() +
                         (detail.isEmpty() ? std::string() : ": " + detail.toStdString())),
      reason_(reason),
      path_(std::move(path)) {}

}  // namespace nuvlo::editor
