#include "protocol/gbk.h"

#include <QList>
#include <QSysInfo>

#include <iconv.h>

#include <cstring>

#include <cerrno>
#include <vector>

namespace tessor::protocol {
namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; on an unconvertible or invalid sequence appends
    // `replacement` and skips `skip` input bytes.
    QByteArray convert(const QByteArray& in, const QByteArray& replacement, int skip) {
        QByteArray out;
        out.reserve(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        char buf[4096];
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<qsizetype>(sizeof buf - dstLeft));
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG) continue;
                // EILSEQ or EINVAL (truncated sequence at the end)
                out.append(replacement);
                size_t n = std::min(srcLeft, static_cast<size_t>(skip));
                src += n;
                srcLeft -= n;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

QByteArray toGbk(const QString& text) {
    // Convert from UTF-32 so that a failing character is skipped whole.
    QByteArray utf32;
    const QList<uint> ucs4 = text.toUcs4();
    utf32.resize(ucs4.size() * 4);
    memcpy(utf32.data(), ucs4.constData(), static_cast<size_t>(utf32.size()));
    // opened once per thread: opening costs more than converting a message
    thread_local Iconv cv("GBK", QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UCS-4LE" : "UCS-4BE");
    if (!cv.ok()) return text.toLatin1();
    return cv.convert(utf32, QByteArray("?"), 4);
}

QString fromGbk(const QByteArray& bytes) {
    thread_local Iconv cv("UTF-8", "GBK");
    if (!cv.ok()) return QString::fromLatin1(bytes);
    return QString::fromUtf8(cv.convert(bytes, QByteArray("\xEF\xBF\xBD"), 1));
}

}  // namespace tessor::protocol
