// The built-in images: font files written from them, icons read from them.
#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstdio>
#include <mutex>

#include "host/window.h"

// Q_INIT_RESOURCE has to be used outside a namespace, hence a static function here. The once flag
// lets each user of the resources call it first, from whatever thread.
static void InitResources() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(harunoki_res); });
}

void HostInitResources() { InitResources(); }

// Returns a null image when the resource cannot be opened or decoded, so callers can test
// isNull().
QImage LoadResourceImage(const char* name) {
    InitResources();
    QFile f(QString::fromUtf8(name));
    if (!f.open(QIODevice::ReadOnly)) return QImage();
    QByteArray data = f.readAll();
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);  // format from the contents (ICO or PNG)
    QImage img = reader.read();
    if (img.isNull()) {
        // The icons are ICO files of PNG images: without an ICO reader, take the first one.
        int at = data.indexOf("\x89PNG");
        // Decodes from the PNG signature onwards, skipping the ICO directory in front of it.
        if (at >= 0) img.loadFromData(data.mid(at), "PNG");
    }
    return img;
}

namespace {

// Copies the resource byte for byte; the image is not decoded.
bool WriteResource(const char* resource, const char* path) {
    InitResources();
    QFile in(QString::fromUtf8(resource));
    if (!in.open(QIODevice::ReadOnly)) return false;
    QByteArray data = in.readAll();
    FILE* out = std::fopen(ToHostEncoding(path).c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(data.constData(), 1, size_t(data.size()), out) == size_t(data.size());
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also flushes buffered data, so a full disk may show up only here.
    ok = std::fclose(out) == 0 && ok;
    // A partial file must not stay behind: EnsureFontFiles looks only at existence and would never
    // replace it.
    if (!ok) std::remove(ToHostEncoding(path).c_str());
    return ok;
}

}  // namespace

bool CreateFontFiles(const char* half_path, const char* full_path) {
    bool ok = true;
    // The call stands before "&& ok", so a failure with one file does not keep the other from
    // being written.
    if (half_path) ok = WriteResource(":/res/fonth12.png", half_path) && ok;
    if (full_path) ok = WriteResource(":/res/fontz12.png", full_path) && ok;
    return ok;
}

// Existing files are left alone, whatever they contain, so a user's own font images survive. True
// when nothing was missing or each missing file was written.
bool EnsureFontFiles() {
    const std::string base = GetApplicationFolder() + "font" + "/";
    const std::string half = base + "fonth12.png", full = base + "fontz12.png";
    bool ok = true;
    if (!FileExists(half)) ok = CreateFontFiles(half.c_str(), nullptr) && ok;
    if (!FileExists(full)) ok = CreateFontFiles(nullptr, full.c_str()) && ok;
    return ok;
}
