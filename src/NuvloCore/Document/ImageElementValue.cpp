/*
 * Compares and hashes images, whether held in memory or known by URL.
 */
#include "NuvloCore/Document/ImageElementValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

// The id counts too: two images with one URL but different ids are unequal.
bool ImageData::operator==(const ImageData&) const = default;

bool LocalImageData::operator==(const LocalImageData&) const = default;

void LocalImageData::hashInto(Hasher& hasher) const { hasher.combine(filename, image, naturalWidth, naturalHeight); }

// Variant comparison checks the held alternative first, so a local image never equals a URL image.
bool ImageElementValue::operator==(const ImageElementValue&) const = default;

void ImageElementValue::hashInto(Hasher& hasher) const { hasher.combine(storage); }

}  // namespace nuvlo::core::element
