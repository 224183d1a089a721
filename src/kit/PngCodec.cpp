/*
 * Decodes PNG data into ARGB BitmapData and encodes bitmaps back, using libpng with read and write
 * callbacks over memory buffers. decodeFile reads a file under size checks and hands the bytes to
 * decode, which checks the signature and runs decodeInto; encodeFile writes what encode returns.
 * libpng errors reach onError or onWriteError, which copy the message into the context and longjmp
 * back to the setjmp in decodeInto or encodeInto. That function then frees libpng's structures and
 * returns false, and the public function throws kit::Error with the saved text. The read context
 * also keeps the last warning, so an error's message can carry it.
 */
#include "kit/PngCodec.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kit {

namespace {

// libpng reports errors by longjmp; everything that must survive one lives here, outside the
// frame that calls setjmp.
struct ReadContext {
    // The input buffer and the read cursor that readBytes advances; pos never exceeds size.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    // Filled by onError before the longjmp; decode throws it as the reason.
    char error[512] = {};
    char warning[200] = {}; // libpng often explains an error in the warning just before it
    // Created inside decodeInto. Because it is held by the context, a longjmp during the row reads
    // leaves it owned by a live object that later destroys it.
    std::shared_ptr<BitmapData> bitmap;
};

// Appends the last warning in brackets after the message, then jumps to decodeInto's setjmp; it
// never returns to libpng.
void onError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<ReadContext*>(png_get_error_ptr(png));
    const char* text = message != nullptr ? message : "unknown error";
    if (ctx->warning[0] != '\0') {
        std::snprintf(ctx->error, sizeof ctx->error, "%s (%s)", text, ctx->warning);
    } else {
        std::snprintf(ctx->error, sizeof ctx->error, "%s", text);
    }
    png_longjmp(png, 1);
}

// Keeps only the latest warning, overwriting any earlier one; snprintf cuts messages longer than
// the buffer.
void onReadWarning(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<ReadContext*>(png_get_error_ptr(png));
    std::snprintf(ctx->warning, sizeof ctx->warning, "%s", message != nullptr ? message : "");
}

// Warnings while writing are dropped.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* ctx = static_cast<ReadContext*>(png_get_io_ptr(png));
    // Compares against the remaining bytes rather than pos + length, which cannot overflow because
    // pos never exceeds size; png_error does not return, so the copy never runs past the end.
    if (length > ctx->size - ctx->pos) {
        png_error(png, "file is truncated");
    }
    std::memcpy(out, ctx->data + ctx->pos, length);
    ctx->pos += length;
}

// Returns false with ctx.error set. No C++ object with a destructor may live in this frame
// across the setjmp.
bool decodeInto(ReadContext& ctx) {
    // ctx is passed as the error pointer so onError and onReadWarning can reach it.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, onError, onReadWarning);
    if (png == nullptr) {
        std::snprintf(ctx.error, sizeof ctx.error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        // Only the read struct exists at this point, so only it is destroyed.
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(ctx.error, sizeof ctx.error, "out of memory");
        return false;
    }
    // Every png_error later in this function lands here, and both structures are freed; ctx.bitmap
    // may already hold a partly filled bitmap, which ctx's owner releases.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &ctx, readBytes);
    // libpng rejects a larger width or height while reading the header.
    png_set_user_limits(png, BitmapData::MAX_SIDE, BitmapData::MAX_SIDE);
    // Caps any single chunk allocation at 64 MiB.
    png_set_chunk_malloc_max(png, 64u << 20);
    // Text, palette suggestions, calibration, colour profiles and metadata are never read; libpng
    // would allocate what such a chunk declares (and only warn when it is too large), so they are
    // skipped unread.
    static const png_byte skipped[] = {'t', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0',
                                       'i', 'T', 'X', 't', '\0', 's', 'P', 'L', 'T', '\0',
                                       'p', 'C', 'A', 'L', '\0', 'i', 'C', 'C', 'P', '\0',
                                       's', 'C', 'A', 'L', '\0', 'e', 'X', 'I', 'f', '\0'};
    // Each entry is a four-letter name plus its terminating zero, so the count is the array size
    // divided by 5.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, int(sizeof skipped / 5));
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    // Widened to 64 bits so the product cannot wrap; sides within MAX_SIDE can still give too many
    // pixels in total.
    if (std::uint64_t(width) * height > std::uint64_t(BitmapData::MAX_PIXELS)) {
        png_error(png, "image dimensions are too large");
    }
    // Deflate packs at most 1032 bytes into one, so the rest of the file bounds the image data it
    // can hold: a file too short for its dimensions fails before the pixels are allocated.
    const std::uint64_t imageBytes = std::uint64_t(png_get_rowbytes(png, info) + 1) * height;
    // The + 1 counts each row's filter byte. For example, a 100x100 RGBA image needs 401 * 100 =
    // 40100 bytes, so it needs at least 38 bytes after the header: 38 * 1032 + 1032 = 40248.
    if (imageBytes > std::uint64_t(ctx.size - ctx.pos) * 1032 + 1032) {
        png_error(png, "file is truncated: too short for the image's dimensions");
    }
    int colorType = png_get_color_type(png, info);
    // Palettes, low bit depths and tRNS become full 8-bit channels.
    png_set_expand(png);
    // 16-bit samples are cut to 8 bits.
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Adds an opaque alpha where the file has none; a tRNS chunk has already become alpha.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // B, G, R, A in memory is 0xAARRGGBB in a little-endian 32-bit word.
    png_set_bgr(png);
    // An interlaced image needs every row read once per pass, with libpng filling the same rows
    // again on each pass.
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are read straight into the bitmap at width * 4 bytes each, so any other row size is
    // refused.
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) {
        png_error(png, "unsupported pixel layout");
    }
    // Allocated only after the size checks above. pixels() advances in whole pixels, so row y
    // starts y * width elements in.
    ctx.bitmap = std::make_shared<BitmapData>(int(width), int(height), true, 0);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(ctx.bitmap->pixels() + std::size_t(y) * width),
                         nullptr);
        }
    }
    // Reads the chunks after the image data, so a damaged tail still fails the decode.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct WriteContext {
    // Points at encode's output vector, which writeBytes appends to.
    std::vector<std::uint8_t>* out = nullptr;
    char error[256] = {};
};

void onWriteError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<WriteContext*>(png_get_error_ptr(png));
    std::snprintf(ctx->error, sizeof ctx->error, "%s", message != nullptr ? message : "unknown error");
    png_longjmp(png, 1);
}

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<WriteContext*>(png_get_io_ptr(png));
    ctx->out->insert(ctx->out->end(), data, data + length);
}

void flushBytes(png_structp) {}

// Returns false on failure, with ctx.error set when the failure came through onWriteError.
bool encodeInto(const BitmapData& bitmap, WriteContext& ctx) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, onWriteError, onWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &ctx, writeBytes, flushBytes);
    // Always writes 8-bit RGBA without interlacing.
    png_set_IHDR(png, info, png_uint_32(bitmap.width()), png_uint_32(bitmap.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each pixel is stored as B, G, R, A in memory; png_set_bgr has libpng write it in PNG's R, G,
    // B, A order.
    png_set_bgr(png);
    for (int y = 0; y < bitmap.height(); ++y) {
        png_write_row(png,
                      reinterpret_cast<png_const_bytep>(bitmap.pixels() + std::size_t(y) * bitmap.width()));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::shared_ptr<BitmapData> PngCodec::decodeFile(const std::string& path) {
    auto fail = [&path](const std::string& reason) {
        return Error("Cannot read image \"" + path + "\": " + reason);
    };
    // Only regular files: a device never ends and a pipe may block forever.
    std::error_code error;
    // The non-throwing overload reports a missing path or denied access through error.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) {
        throw fail(error.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw fail("not a regular file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw fail(std::strerror(errno));
    }
    // The signature and the size are checked before the rest is read.
    std::vector<std::uint8_t> bytes(8);
    // A file shorter than 8 bytes leaves fewer bytes here, and decode then rejects it as empty or
    // not a PNG.
    in.read(reinterpret_cast<char*>(bytes.data()), 8);
    bytes.resize(std::size_t(in.gcount()));
    // Only a file with the PNG signature is read past its first 8 bytes; anything else goes to
    // decode with what was read, which fails with "not a PNG file".
    if (bytes.size() == 8 && png_sig_cmp(bytes.data(), 0, 8) == 0) {
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        // When the size cannot be queried, the loop below still enforces the limit.
        if (!error && size > MAX_FILE_SIZE) {
            throw Error("Cannot decode PNG image \"" + path + "\": file is larger than " +
                        std::to_string(MAX_FILE_SIZE >> 20) + " MB");
        }
        char chunk[65536];
        // Reading stops once the buffer passes the limit, so a file that grew after the size check
        // is cut off after at most one more 64 KiB chunk.
        while (in && bytes.size() <= MAX_FILE_SIZE) {
            in.read(chunk, sizeof chunk);
            bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        }
        if (bytes.size() > MAX_FILE_SIZE) {
            throw Error("Cannot decode PNG image \"" + path + "\": file is larger than " +
                        std::to_string(MAX_FILE_SIZE >> 20) + " MB");
        }
    }
    // bad() means a read failure; reaching the end of the file only sets eof and fail, which is
    // expected here.
    if (in.bad()) {
        throw fail("read error");
    }
    return decode(bytes.data(), bytes.size(), path);
}

std::shared_ptr<BitmapData> PngCodec::decode(const std::uint8_t* data, std::size_t size,
                                             const std::string& name) {
    auto fail = [&name](const std::string& reason) {
        return Error("Cannot decode PNG image \"" + name + "\": " + reason);
    };
    if (size == 0 || data == nullptr) {
        throw fail("file is empty");
    }
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        throw fail("not a PNG file");
    }
    ReadContext ctx;
    ctx.data = data;
    ctx.size = size;
    // decodeInto's setjmp frame holds no C++ objects, so all state that must outlive a longjmp
    // sits in ctx here.
    if (!decodeInto(ctx)) {
        throw fail(ctx.error);
    }
    return ctx.bitmap;
}

std::vector<std::uint8_t> PngCodec::encode(const BitmapData& bitmap) {
    std::vector<std::uint8_t> out;
    WriteContext ctx;
    ctx.out = &out;
    // An empty bitmap has no rows and is refused before libpng runs.
    if (bitmap.width() == 0 || bitmap.height() == 0) {
        throw Error("Cannot encode an empty bitmap as PNG");
    }
    if (!encodeInto(bitmap, ctx)) {
        throw Error(std::string("Cannot encode PNG image: ") + ctx.error);
    }
    return out;
}

void PngCodec::encodeFile(const BitmapData& bitmap, const std::string& path) {
    std::vector<std::uint8_t> bytes = encode(bitmap);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the stream, so a write that fails only on the flush is still caught by the
    // check.
    out.close();
    if (!out) {
        throw Error("Cannot write image \"" + path + "\"");
    }
}

} // namespace kit
