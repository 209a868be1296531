#include "platform/jpeg_encoder.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace platform {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return; it jumps back to Compress.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void OnJpegError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

extern "C" void OnJpegMessage(j_common_ptr, int) {}  // warnings and traces are not printed

// Everything libjpeg allocates lives here, so that both the normal return and the jump after an error
// release it. Only plain data between setjmp and the jump: no destructor may be skipped.
struct Compression {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool created = false;

    ~Compression() {
        if (created) jpeg_destroy_compress(&info);
        std::free(buffer);  // jpeg_mem_dest allocates with malloc
    }
};

// Returns false with the message left in state.errors.message.
bool Compress(Compression& state, const QImage& rgb, const JpegOptions& options) {
    state.info.err = jpeg_std_error(&state.errors.pub);
    state.errors.pub.error_exit = OnJpegError;
    state.errors.pub.emit_message = OnJpegMessage;
    if (setjmp(state.errors.jump)) return false;

    jpeg_create_compress(&state.info);
    state.created = true;
    jpeg_mem_dest(&state.info, &state.buffer, &state.size);
    state.info.image_width = static_cast<JDIMENSION>(rgb.width());
    state.info.image_height = static_cast<JDIMENSION>(rgb.height());
    state.info.input_components = 3;
    state.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&state.info);
    jpeg_set_quality(&state.info, options.quality, TRUE);
    state.info.optimize_coding = TRUE;
    state.info.dct_method = JDCT_ISLOW;
    if (options.fullChroma) {
        for (int c = 0; c < state.info.num_components; ++c) {
            state.info.comp_info[c].h_samp_factor = 1;
            state.info.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&state.info, TRUE);
    while (state.info.next_scanline < state.info.image_height) {
        // libjpeg takes a non-const row pointer but only reads it.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(state.info.next_scanline)));
        jpeg_write_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_compress(&state.info);
    return true;
}

}  // namespace

std::optional<QByteArray> EncodeJpeg(const QImage& image, const JpegOptions& options, std::string* error) {
    auto refuse = [error](std::string why) -> std::optional<QByteArray> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return refuse("empty picture");
    if (options.quality < 1 || options.quality > 100) return refuse("quality outside 1 ... 100");

    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Compression state;
    if (!Compress(state, rgb, options)) return refuse(std::string("libjpeg: ") + state.errors.message);
    return QByteArray(reinterpret_cast<const char*>(state.buffer), static_cast<qsizetype>(state.size));
}

}  // namespace platform
