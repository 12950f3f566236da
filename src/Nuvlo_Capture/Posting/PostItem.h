#pragma once

// One capture sent during the run, from its creation to its post (or its failure).

#include <QByteArray>
#include <QImage>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Posting/PostError.h"
#include "NuvloRuntime/Date.h"

namespace nuvlo::capture {

struct PostItem {
    struct Status {
        // waiting: it did not go through, is kept on disk and is sent again by itself; the error
        // is what stopped the last attempt, for the log rather than the user.
        enum class Kind { draft, uploading, posting, finished, failed, waiting };
        Kind kind = Kind::draft;
        std::optional<PostError> error;  // only when failed or waiting

        static Status failed(PostError error) { return {Kind::failed, std::move(error)}; }
        static Status waiting(PostError error) { return {Kind::waiting, std::move(error)}; }
        bool operator==(const Status&) const = default;
    };

    QUuid id;
    // Set once the first checks have passed.
    std::optional<std::string> userInputText;
    // The captured pixels, kept until the item is finished (a failed item keeps them for Retry).
    std::vector<QImage> cgImages;
    // One image object per captured image; a QImage's size is its pixel size. Emptied as cgImages.
    std::vector<QImage> images;
    // The PNG encoding of each image, once the upload has made them; emptied as cgImages.
    std::vector<QByteArray> imagesData;
    // One text per image in image order; the empty string where recognition failed.
    std::vector<std::string> visionRecognizedTexts;
    Status status;
    runtime::Date createdAt;
    std::optional<QUrl> postURL;

    // The ID as the conversation knows it: upper-case hexadecimal with dashes, no braces.
    std::string messageID() const { return idString(id); }
    static std::string idString(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }
};

}  // namespace nuvlo::capture
