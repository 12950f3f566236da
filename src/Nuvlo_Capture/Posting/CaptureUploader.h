#pragma once

// Where the capture queue stores its PNG files: the object-storage client, or a fake in tests.

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <string>

#include "NuvloAWS/FileType.h"

namespace nuvlo::aws {
class NuvloAWSProvider;
}

namespace nuvlo::capture {

class CaptureUploader {
public:
    virtual ~CaptureUploader() = default;
    // Stores the data under the key of `fileType` with the extension and gives its public URL;
    // throws the storage client's errors unchanged.
    virtual QCoro::Task<QUrl> upload(QByteArray data, aws::FileType fileType, std::string fileExtension) = 0;
};

// The uploader through the object-storage provider (the one installed with setShared() when none
// is given).
class AWSCaptureUploader final : public CaptureUploader {
public:
    explicit AWSCaptureUploader(aws::NuvloAWSProvider* provider = nullptr) : provider_(provider) {}
    QCoro::Task<QUrl> upload(QByteArray data, aws::FileType fileType, std::string fileExtension) override;

private:
    aws::NuvloAWSProvider* provider_;
};

}  // namespace nuvlo::capture
