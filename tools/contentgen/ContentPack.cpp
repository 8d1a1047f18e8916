/*
 * Generates the content pack: sphere meshes and an archive of them, texture JPEGs and an encoded
 * soundtrack, written under an output directory and its data subdirectory. packFiles lists the
 * paths a run with given options writes, and generatePack writes them. generatePack encodes the
 * soundtrack on a second thread while the calling thread builds the meshes, the archive and the
 * textures. Both threads report to the same Console. Errors from either side are held as exception
 * pointers until the thread is joined.
 */
#include "ContentPack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

#include "Console.h"
#include "Image.h"
#include "Soundtrack.h"
#include "SphereMesh.h"
#include "Textures.h"
#include "datafiles/ArchiveWriter.h"
#include "platform/FileAccess.h"

namespace contentgen {
namespace {

// Creates path and any missing parents (as mkdir -p does).
void makeDirectory(const std::string& path) {
    std::string error;
    if (!platform::makeFolders(path, error)) throw std::runtime_error(path + ": cannot create directory: " + error);
}

// Uses MiB at or above 1048576 bytes and KiB below that, with one decimal: 1572864 gives "1.5 MiB"
// and 1000 gives "1.0 KiB".
std::string sizeText(size_t bytes) {
    char text[32];
    if (bytes >= 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
    else std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    return text;
}

// Encodes with progress going to console.bar, writes the MP3, then prints its size and bitrate and
// a loudness line for the decoded audio.
void writeSoundtrack(const std::string& path, Console& console) {
    const EncodedSoundtrack music =
        produceSoundtrack([&](const char* stage, double f) { console.bar(std::string("soundtrack: ") + stage, f); });
    writeFileAtomically(path, music.mp3);
    console.line("  " + path + "  (" + sizeText(music.mp3.size()) + ", " + std::to_string(kMp3Kbps) + " kbps)");
    char ceiling[96];
    // The mastering count is added only when the audio was mastered more than once; the temporary
    // string lives until snprintf returns, so its c_str stays valid.
    std::snprintf(ceiling, sizeof ceiling, "limiter ceiling %.1f dBTP%s", music.ceilingDbtp,
                  music.masters > 1 ? (", mastered " + std::to_string(music.masters) + " times").c_str() : "");
    console.line("    decoded: " + describeLoudness(music.decoded) + "; " + ceiling);
}

}  // namespace

// Paths are relative to the output directory: the textures and the ball mesh are inside kDataDir,
// and the archive is at the top level, as generatePack writes them.
std::vector<std::string> packFiles(const PackOptions& options) {
    std::vector<std::string> files;
    const std::string data = std::string(kDataDir) + "/";
    if (options.textures)
        for (const TextureSpec& spec : textureSpecs()) files.push_back(data + spec.fileName);
    if (options.meshes) {
        files.push_back(data + kBallFile);
        files.push_back(kArchiveFile);
    }
    if (options.soundtrack) files.push_back(data + kSoundtrackFile);
    // Sorted, so the list does not depend on the order in which options are checked or specs are
    // listed.
    std::sort(files.begin(), files.end());
    return files;
}

// Packs the star-sphere and ball meshes into one solid archive at the best level, protected by
// kArchivePassPhrase.
std::vector<uint8_t> makeArchive(const std::vector<uint8_t>& starSphere, const std::vector<uint8_t>& ball) {
    datafiles::ArchiveOptions options;
    options.solid = true;
    options.passPhrase = kArchivePassPhrase;
    options.level = datafiles::kBestLevel;
    datafiles::ArchiveWriter writer(options);
    datafiles::MemberOptions fixedTime;
    // Both members get modification time 0, so the stored times do not depend on when the pack was
    // built.
    fixedTime.modified = 0;
    writer.addMember(kStarSphereFile, starSphere, fixedTime);
    writer.addMember(kBallFile, ball, fixedTime);
    return writer.finish();
}

void generatePack(const PackOptions& options, Console& console) {
    // Both directories exist before the music thread starts, because that thread writes into
    // dataDir.
    makeDirectory(options.outDir);
    const std::string dataDir = options.outDir + "/" + kDataDir;
    makeDirectory(dataDir);

    std::exception_ptr musicError;
    std::thread music;
    if (options.soundtrack) {
        // Captures by reference; musicError is written only by this thread and read only after the
        // join below.
        music = std::thread([&] {
            try {
                writeSoundtrack(dataDir + "/" + kSoundtrackFile, console);
            } catch (...) {
                musicError = std::current_exception();
            }
        });
    }

    std::exception_ptr pictureError;
    try {
        if (options.meshes) {
            // The ball is written as its own file and also goes into the archive with the star
            // sphere.
            const std::vector<uint8_t> ball = makeSphereOb3(kBallSphere);
            const std::vector<uint8_t> stars = makeSphereOb3(kStarSphere);
            writeFileAtomically(dataDir + "/" + kBallFile, ball);
            console.line("  " + dataDir + "/" + kBallFile + "  (" + sizeText(ball.size()) + ")");
            const std::vector<uint8_t> archive = makeArchive(stars, ball);
            const std::string archivePath = options.outDir + "/" + kArchiveFile;
            writeFileAtomically(archivePath, archive);
            console.line("  " + archivePath + "  (" + sizeText(archive.size()) + ": " + kStarSphereFile + ", " +
                         kBallFile + ")");
        }
        if (options.textures) {
            for (const TextureSpec& spec : textureSpecs()) {
                const std::string path = dataDir + "/" + spec.fileName;
                const std::vector<uint8_t> jpeg = makeTextureJpeg(spec);
                writeFileAtomically(path, jpeg);
                console.line("  " + path + "  (" + std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                             ", " + sizeText(jpeg.size()) + ")");
            }
        }
    } catch (...) {
        pictureError = std::current_exception();
    }
    // Joined before any rethrow, because destroying a joinable std::thread calls std::terminate,
    // and the picture work may have thrown.
    if (music.joinable()) music.join();
    // When both sides failed, the picture error is the one reported.
    if (pictureError) std::rethrow_exception(pictureError);
    if (musicError) std::rethrow_exception(musicError);
}

}  // namespace contentgen
