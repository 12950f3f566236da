#include "Nuvlo_Capture/Posting/CaptureUploader.h"

#include "NuvloAWS/NuvloAWSProvider.h"

namespace nuvlo::capture {

QCoro::Task<QUrl> AWSCaptureUploader::upload(QByteArray data, aws::FileType fileType, std::string fileExtension) {
    aws::NuvloAWSProvider& provider = provider_ ? *provider_ : aws::NuvloAWSProvider::shared();
    auto uploading = provider.upload(std::move(data), std::move(fileType), std::move(fileExtension));
    co_return co_await uploading;
}

}  // namespace nuvlo::capture
