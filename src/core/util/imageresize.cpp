/*
 * Turns image bytes into a 128 x 128 PNG, either synchronously in resizeImageNow or in
 * resizeImage, which runs the same work on the global thread pool and awaits it. The result comes
 * back through a QPromise and QFuture pair, and a failure becomes ImageError.
 */
#include "util/imageresize.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFuture>
#include <QImage>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace kelvadon {

std::optional<QByteArray> resizeImageNow(const QByteArray &bytes)
{
    QImage image;
    // Both a failed decode and a null image give none.
    if (!image.loadFromData(bytes) || image.isNull())
        return std::nullopt;
    const QImage scaled = image.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Writes the PNG into png through the buffer; a failed encode gives none.
    if (!scaled.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

QCoro::Task<QByteArray> resizeImage(QByteArray bytes)
{
    // Shared because the task handed to the thread pool must be copyable, while QPromise can only
    // be moved.
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    QFuture<std::optional<QByteArray>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes)] {
        promise->addResult(resizeImageNow(bytes));
        promise->finish();
    });
    // Resumes when the worker calls finish; none becomes ImageError.
    const std::optional<QByteArray> result = co_await future;
    if (!result)
        throw ImageError("The picture cannot be read as an image.");
    QByteArray png = *result;
    co_return png;
}

} // namespace kelvadon
