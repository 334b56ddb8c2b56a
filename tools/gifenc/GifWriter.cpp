// GIF87a writer over giflib's encoder.
#include "gifenc/GifWriter.h"

#include <gif_lib.h>

namespace {

// Encodes a palette picture as a GIF in memory by giving giflib a callback that appends each piece
// of output to a vector. The vector travels as the file's user data, so it must outlive the giflib
// handle. Returning the full length tells giflib that the write succeeded.
int AppendToVector(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// GifErrorString returns null for a code it does not know, so the number is reported instead.
std::string GifError(int code)
{
    const char* text = GifErrorString(code);
    return text ? text : "giflib error " + std::to_string(code);
}

}  // namespace

// Fills *gif only on success. The final layout check uses fixed offsets: 6 header bytes, 7 of
// screen descriptor and 256 x 3 of colours put the image descriptor at 781, its flags at 790 and
// the LZW code size at 791.
bool EncodeGif87a(const ArtPicture& picture, std::vector<uint8_t>* gif, std::string* error)
{
    if (picture.width <= 0 || picture.height <= 0 || picture.palette.empty() ||
        picture.palette.size() > 256 ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
        *error = "the picture is not complete";
        return false;
    }

    std::vector<uint8_t> out;
    int code = 0;
    GifFileType* file = EGifOpen(&out, AppendToVector, &code);
    if (!file) {
        *error = GifError(code);
        return false;
    }
    // The version must be chosen before the screen descriptor, because giflib writes the signature
    // with it; false selects 87a.
    EGifSetGifVersion(file, false);

    // Always the full 256 entries (8 bits per pixel, so m = 8); unused
    // entries are black.
    GifColorType colours[256] = {};
    for (size_t i = 0; i < picture.palette.size(); ++i) {
        colours[i].Red = picture.palette[i].r;
        colours[i].Green = picture.palette[i].g;
        colours[i].Blue = picture.palette[i].b;
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map != nullptr &&
              EGifPutScreenDesc(file, picture.width, picture.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(file, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(picture.width));
    for (int y = 0; ok && y < picture.height; ++y) {
        const uint8_t* row = &picture.pixels[static_cast<size_t>(y) * picture.width];
        // EGifPutLine takes a non-const pointer, so each row is copied and the caller's picture
        // stays untouched.
        line.assign(row, row + picture.width);
        ok = EGifPutLine(file, line.data(), picture.width) == GIF_OK;
    }
    // The error must be read before EGifCloseFile, which frees the handle.
    if (!ok) code = file->Error;
    GifFreeMapObject(map);
    int closeError = 0;
    // Closing runs even after a failure to release the handle, but its error is kept only if
    // nothing failed earlier.
    if (EGifCloseFile(file, &closeError) != GIF_OK && ok) {
        ok = false;
        code = closeError;
    }
    if (!ok) {
        *error = GifError(code);
        return false;
    }

    // giflib writes this layout for the calls above; make sure of it, since
    // the decoder takes it for granted.
    if (out.size() < 793 || out[10] != 0xF7 || out[781] != 0x2C || out[790] != 0x00 ||
        out[791] != 8 || out[0] != 'G' || out[3] != '8' || out[4] != '7') {
        *error = "giflib did not write the expected GIF87a layout";
        return false;
    }
    *gif = std::move(out);
    return true;
}
