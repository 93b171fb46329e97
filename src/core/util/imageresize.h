#pragma once

#include <QByteArray>
#include <QCoroTask>

#include <stdexcept>

namespace kelvadon {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes an image in any format Qt's image readers know, scales it to
// exactly 128 x 128 (the aspect ratio is not kept) and encodes it as PNG.
// The work runs on the global thread pool. Throws ImageError when the bytes
// are not a readable image.
QCoro::Task<QByteArray> resizeImage(QByteArray bytes);

// The same work, synchronously; none when the bytes are not an image.
std::optional<QByteArray> resizeImageNow(const QByteArray &bytes);

} // namespace kelvadon
