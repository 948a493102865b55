// SANE's life in the process, its device list, and one frame read into an image.
#include "ZulSaneSession.h"

#include <sane/sane.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace {

// SANE's calls outside an open device are made one at a time.
std::mutex gSaneMutex;

// Starts SANE the first time; whether it runs. Called under gSaneMutex.
bool saneStarted()
{
    static const bool started = [] {
        SANE_Int version = 0;
        return sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }();
    return started;
}

constexpr int32_t kReadChunk = 64 * 1024;
// A frame whose height the device does not know ahead (a hand scanner) is read up to this.
constexpr qsizetype kMaxFrameBytes = 512LL * 1024 * 1024;

SANE_Handle handleOf(void *lHandle)
{
    return static_cast<SANE_Handle>(lHandle);
}

bool readsAsTrue(const QString &lValue)
{
    const QString value = lValue.trimmed().toLower();
    return value == QLatin1String("yes") || value == QLatin1String("1") || value == QLatin1String("true");
}

bool readsAsFalse(const QString &lValue)
{
    const QString value = lValue.trimmed().toLower();
    return value == QLatin1String("no") || value == QLatin1String("0") || value == QLatin1String("false");
}

// The option's value buffer from text; false when the text is no value of its kind.
bool encodeOption(const SANE_Option_Descriptor &lOption, const QString &lValue, std::vector<char> &lBuffer)
{
    lBuffer.assign(size_t(std::max<SANE_Int>(lOption.size, sizeof(SANE_Word))), 0);
    const size_t words = lBuffer.size() / sizeof(SANE_Word);
    auto *word = reinterpret_cast<SANE_Word *>(lBuffer.data());
    bool ok = false;
    switch (lOption.type) {
    case SANE_TYPE_BOOL:
        if (!readsAsTrue(lValue) && !readsAsFalse(lValue))
            return false;
        word[0] = readsAsTrue(lValue) ? SANE_TRUE : SANE_FALSE;
        return true;
    case SANE_TYPE_INT: {
        const int value = lValue.trimmed().toInt(&ok);
        std::fill(word, word + words, SANE_Word(value));
        return ok;
    }
    case SANE_TYPE_FIXED: {
        const double value = lValue.trimmed().toDouble(&ok);
        std::fill(word, word + words, SANE_FIX(value));
        return ok && std::isfinite(value);
    }
    case SANE_TYPE_STRING: {
        const QByteArray text = lValue.toUtf8();
        if (text.size() >= lOption.size)
            return false;
        std::copy(text.begin(), text.end(), lBuffer.begin());
        return true;
    }
    default:
        return false;
    }
}

// The frame's samples at 8 bits: 16-bit samples (the machine's byte order) keep their high byte.
QByteArray eightBitSamples(const QByteArray &lData)
{
    QByteArray samples(lData.size() / 2, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const uint16_t *>(lData.constData());
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = char(in[i] >> 8);
    return samples;
}

// The image of one frame; null for a kind of frame this reader does not take.
QImage frameImage(const SANE_Parameters &lParams, const QByteArray &lData, int32_t lLines)
{
    const int width = lParams.pixels_per_line;
    const bool colour = lParams.format == SANE_FRAME_RGB;
    if ((!colour && lParams.format != SANE_FRAME_GRAY) || width <= 0 || lLines <= 0)
        return QImage();
    if (lParams.depth == 1 && !colour) {
        // SANE's line art: a set bit is black, the leftmost pixel in the high bit.
        QImage image(width, lLines, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < lLines; ++y)
            std::copy_n(lData.constData() + qsizetype(y) * lParams.bytes_per_line, (width + 7) / 8, image.scanLine(y));
        return image;
    }
    if (lParams.depth != 8 && lParams.depth != 16)
        return QImage();
    const int sampleBytes = lParams.depth / 8;
    const int rowSamples = width * (colour ? 3 : 1);
    QImage image(width, lLines, colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    for (int y = 0; y < lLines; ++y) {
        const QByteArray row = lData.mid(qsizetype(y) * lParams.bytes_per_line, qsizetype(rowSamples) * sampleBytes);
        const QByteArray samples = sampleBytes == 2 ? eightBitSamples(row) : row;
        std::copy_n(samples.constData(), rowSamples, image.scanLine(y));
    }
    return image;
}

} // namespace

// ---- Session --------------------------------------------------------------------------------

QList<TZulSaneDeviceInfo> TZulSaneSession::Devices()
{
    const std::lock_guard lock(gSaneMutex);
    QList<TZulSaneDeviceInfo> devices;
    const SANE_Device **list = nullptr;
    if (!saneStarted() || sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return devices;
    for (const SANE_Device **device = list; *device; ++device)
        devices.append({QString::fromUtf8((*device)->name), QString::fromUtf8((*device)->vendor),
                        QString::fromUtf8((*device)->model), QString::fromUtf8((*device)->type)});
    return devices;
}

std::unique_ptr<TZulSaneDevice> TZulSaneSession::Open(const QString &lName, int32_t &lStatus)
{
    const std::lock_guard lock(gSaneMutex);
    if (!saneStarted()) {
        lStatus = SANE_STATUS_UNSUPPORTED;
        return nullptr;
    }
    SANE_Handle handle = nullptr;
    lStatus = sane_open(lName.toUtf8().constData(), &handle);
    if (lStatus != SANE_STATUS_GOOD)
        return nullptr;
    return std::make_unique<TZulSaneDevice>(handle);
}

QString TZulSaneSession::StatusText(int32_t lStatus)
{
    return QString::fromUtf8(sane_strstatus(SANE_Status(lStatus)));
}

// ---- Device ---------------------------------------------------------------------------------

TZulSaneDevice::TZulSaneDevice(void *lHandle) : fHandle(lHandle)
{
}

TZulSaneDevice::~TZulSaneDevice()
{
    const std::lock_guard lock(gSaneMutex);
    sane_close(handleOf(fHandle));
}

int32_t TZulSaneDevice::SetOption(const QString &lName, const QString &lValue)
{
    const QByteArray name = lName.toUtf8();
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *option = sane_get_option_descriptor(handleOf(fHandle), i);
        if (!option)
            return SANE_STATUS_INVAL;
        if (!option->name || name != option->name)
            continue;
        std::vector<char> value;
        if (!SANE_OPTION_IS_SETTABLE(option->cap) || !encodeOption(*option, lValue, value))
            return SANE_STATUS_INVAL;
        return sane_control_option(handleOf(fHandle), i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
    }
}

int32_t TZulSaneDevice::Acquire(QImage &lImage)
{
    SANE_Status status = sane_start(handleOf(fHandle));
    SANE_Parameters params{};
    if (status == SANE_STATUS_GOOD)
        status = sane_get_parameters(handleOf(fHandle), &params);
    if (status == SANE_STATUS_GOOD && params.format != SANE_FRAME_GRAY && params.format != SANE_FRAME_RGB)
        status = SANE_STATUS_UNSUPPORTED;
    QByteArray data;
    int32_t lines = params.lines;
    if (status == SANE_STATUS_GOOD)
        status = SANE_Status(readFrame(data, params.bytes_per_line, lines));
    sane_cancel(handleOf(fHandle));
    if (status != SANE_STATUS_GOOD)
        return status;
    lImage = frameImage(params, data, lines);
    return lImage.isNull() ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

// Reads the frame to its end; lLines, -1 when the device did not know it, becomes the
// number of whole lines read.
int32_t TZulSaneDevice::readFrame(QByteArray &lData, int32_t lBytesPerLine, int32_t &lLines)
{
    if (lBytesPerLine <= 0)
        return SANE_STATUS_INVAL;
    if (lLines > 0)
        lData.reserve(qsizetype(lLines) * lBytesPerLine);
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    for (;;) {
        SANE_Int length = 0;
        const SANE_Status status =
            sane_read(handleOf(fHandle), reinterpret_cast<SANE_Byte *>(chunk.data()), kReadChunk, &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD)
            return status;
        if (lData.size() + length > kMaxFrameBytes)
            return SANE_STATUS_NO_MEM;
        lData.append(chunk.constData(), length);
    }
    const int32_t linesRead = int32_t(lData.size() / lBytesPerLine);
    lLines = lLines > 0 ? std::min(lLines, linesRead) : linesRead;
    return SANE_STATUS_GOOD;
}

void TZulSaneDevice::Cancel()
{
    sane_cancel(handleOf(fHandle));
}
