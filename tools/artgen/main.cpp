// artgen: generates every picture, window outline, the sound, the button bitmaps, the icon and the logo of
// the frog window from code, with the Qt resource collection that builds them into the program, and review
// sheets of the result. Run by the build; see --help.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/jpeg_encoder.h"
#include "scene/scene_table_data.h"
#include "tools/artgen/buttons_icon_logo.h"
#include "tools/artgen/composites.h"
#include "tools/artgen/popups.h"
#include "tools/artgen/regions.h"
#include "tools/artgen/resource_files.h"
#include "tools/artgen/seams.h"
#include "tools/artgen/sound.h"
#include "tools/artgen/stories.h"

namespace {

using namespace artgen;

// Shared by the encoder and the help text, so the usage states the quality in use.
constexpr int kJpegQuality = 93;

// This is a printf format with a single argument, the JPEG quality. A further percent sign in the
// text would have to be doubled.
const char kHelp[] =
    "usage: artgen OUTDIR\n"
    "\n"
    "Generates the frog window's resources from code and writes them to OUTDIR:\n"
    "  <id>.jpg        the 101 scene pictures and the 8 popup pictures 273 ... 280 (JPEG, quality %d)\n"
    "  <id>.rgn        the 14 window outlines 108 ... 140 (region data, 32 + 16 n bytes)\n"
    "  306.wav         the frog's croak (WAVE, 8-bit mono PCM)\n"
    "  <name>.bmp      the button bitmaps STDWU, STDWD, OPTU, OPTD, OKU, OKD (18 x 20, 24 bits) and the\n"
    "                  About box logo 317.bmp (250 x 66)\n"
    "  128.png         the program icon (the frog's head, 128 x 128)\n"
    "  icons/hicolor/<n>x<n>/apps/plimbo.png   the desktop icon at 16 ... 256 px\n"
    "  plimbo_resources.qrc   the Qt resource collection: :/res/picture/<id>, :/res/region/<id>,\n"
    "                  :/res/sound/306, :/res/bitmap/<name>, :/res/icon/128\n"
    "  review/contact_sheet.png   every picture with its id\n"
    "  review/scene_<nn>.png      frame 0 of each scene as the window shows it, under its region\n"
    "                  (checkerboard outside), with a sample thermometer reading\n"
    "  review/scene_<nn>_frames.png   every frame of the scene the same way\n"
    "\n"
    "Nothing is read from anywhere else (no fonts, pictures or sounds); two runs write the same bytes.\n";

class Output {
public:
    explicit Output(QString dir) : dir_(std::move(dir)) {}

    bool Resource(const QString& kind, const QString& id, const QString& file, const QByteArray& bytes) {
        entries_.push_back({kind + QLatin1Char('/') + id, file});
        return Plain(file, bytes);
    }
    bool Plain(const QString& file, const QByteArray& bytes) {
        ok_ = WriteFile(dir_ + QLatin1Char('/') + file, bytes) && ok_;
        return ok_;
    }
    bool Finish() { return Plain(QStringLiteral("plimbo_resources.qrc"), QrcText(entries_)) && ok_; }
    bool ok() const { return ok_; }

private:
    QString dir_;
    std::vector<ResourceEntry> entries_;
    bool ok_ = true;
};

// An empty result means that encoding failed and the reason is already on stderr; Generate tests
// for it and stops.
QByteArray Jpeg(const QImage& image) {
    std::string error;
    const auto bytes = platform::EncodeJpeg(image, {kJpegQuality, true}, &error);
    if (!bytes) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return {};
    }
    return *bytes;
}

int Generate(const QString& outDir) {
    Output out(outDir);
    std::map<int, QImage> shipped;  // decoded as the program will see them, for the review sheets

    // Scene pictures: whole scenes, cropped for the cut-outs; no cut-out may show a seam.
    std::map<int, QImage> scenes;
    std::map<int, QRect> crops;
    std::vector<int> cutOuts;
    for (int id : ScenePictureIds()) {
        const auto art = PictureArtOf(id);
        if (!art) {
            std::fprintf(stderr, "artgen: picture %d of the scene table has no art\n", id);
            return 1;
        }
        scenes[id] = RenderScene(art->art);
        crops[id] = art->crop;
        if (art->crop.size() != scenes[id].size()) cutOuts.push_back(id);
    }
    const auto seams = FindSeams([&scenes](int id) { return scenes.at(id); },
                                 [&crops](int id) { return crops.at(id); }, cutOuts);
    for (const Seam& s : seams) {
        std::fprintf(
            stderr,
            "artgen: cut-out %d differs from picture %d along its border (%d pixels, first at %d, %d)\n",
            s.cutOut, s.full, s.pixels, s.first.x(), s.first.y());
    }
    // Everything is still written, for looking at what is wrong; the run fails at the end.
    for (int id : ScenePictureIds()) {
        const QImage picture = scenes.at(id).copy(crops.at(id));
        const QByteArray bytes = Jpeg(picture);
        if (bytes.isEmpty()) return 1;
        out.Resource(QStringLiteral("picture"), QString::number(id), QString::number(id) + ".jpg", bytes);
        shipped[id] = QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB32);
    }
    for (int id = kFirstPopup; id <= kLastPopup; ++id) {
        const QByteArray bytes = Jpeg(PopupPicture(id));
        if (bytes.isEmpty()) return 1;
        out.Resource(QStringLiteral("picture"), QString::number(id), QString::number(id) + ".jpg", bytes);
        shipped[id] = QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB32);
    }

    // Window outlines.
    std::map<int, QRegion> regions;
    for (int id : RegionIds()) {
        regions[id] = RegionOf(RegionOutline(id));
        out.Resource(QStringLiteral("region"), QString::number(id), QString::number(id) + ".rgn",
                     RegionBytes(regions[id]));
    }

    // The croak, the buttons, the icon, the logo.
    out.Resource(QStringLiteral("sound"), QStringLiteral("306"), QStringLiteral("306.wav"), CroakWave());
    std::map<QString, QImage> buttons;
    for (const ButtonBitmap& b : ButtonBitmaps()) {
        buttons[b.name] = b.image;
        out.Resource(QStringLiteral("bitmap"), b.name, b.name + ".bmp", BmpBytes(b.image));
    }
    out.Resource(QStringLiteral("bitmap"), QStringLiteral("317"), QStringLiteral("317.bmp"),
                 BmpBytes(Logo()));
    for (int size : kIconSizes) {
        out.Plain(QStringLiteral("icons/hicolor/%1x%1/apps/plimbo.png").arg(size), PngBytes(Icon(size)));
    }
    out.Resource(QStringLiteral("icon"), QStringLiteral("128"), QStringLiteral("128.png"),
                 PngBytes(Icon(kProgramIconSize)));

    // Review sheets.
    const PictureLookup picture = [&shipped](int id) { return shipped.at(id); };
    const PictureLookup button = [&buttons](int which) {
        static const char* names[] = {"STDWU", "OPTU", "OKU"};
        return buttons.at(QString::fromLatin1(names[which]));
    };
    std::vector<int> all;
    for (const auto& [id, image] : shipped) all.push_back(id);
    out.Plain(QStringLiteral("review/contact_sheet.png"), PngBytes(ContactSheet(all, picture), false));
    for (const scene_table::SceneSpec& scene : scene_table::kScenes) {
        const QString name = QStringLiteral("review/scene_%1").arg(scene.id, 2, 10, QLatin1Char('0'));
        out.Plain(name + ".png",
                  PngBytes(SceneComposite(scene.id, 0, regions.at(scene.region), picture, button), false));
        out.Plain(name + "_frames.png",
                  PngBytes(SceneStrip(scene.id, regions.at(scene.region), picture, button), false));
    }
    return out.Finish() && seams.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);  // for Qt's image plugins (decoding the JPEGs for review)
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(kHelp, kJpegQuality);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, kHelp, kJpegQuality);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int result = Generate(outDir);
    if (result == 0)
        std::printf("artgen: wrote %s in %lld ms\n", qPrintable(outDir),
                    static_cast<long long>(timer.elapsed()));
    return result;
}
