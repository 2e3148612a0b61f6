// Replays a fuzz target's corpus through its entry point, without the
// fuzzer: every input that was ever saved, one that once crashed among them,
// runs again in the normal build. Each file is named on standard output
// before it runs, so that a crash (a failed check traps) names its input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

// The corpus's files in name order, so that every run takes them alike.
std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& Folder,
                                               std::error_code& Error)
{
    std::vector<std::filesystem::path> Files;
    for (std::filesystem::directory_iterator It(Folder, Error), End; !Error && It != End;
         It.increment(Error))
        if (It->is_regular_file())
            Files.push_back(It->path());
    std::sort(Files.begin(), Files.end());
    return Files;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code Error;
    const std::vector<std::filesystem::path> Files = CorpusFiles(argv[1], Error);
    if (Error) {
        std::fprintf(stderr, "cannot read the corpus %s: %s\n", argv[1], Error.message().c_str());
        return 1;
    }
    // An empty or missing corpus would pass without testing anything.
    if (Files.empty()) {
        std::fprintf(stderr, "the corpus %s holds no input\n", argv[1]);
        return 1;
    }
    for (const std::filesystem::path& File : Files) {
        std::printf("%s\n", File.filename().c_str());
        std::fflush(stdout);
        std::ifstream In(File, std::ios::binary);
        const std::vector<char> Bytes{std::istreambuf_iterator<char>(In),
                                      std::istreambuf_iterator<char>()};
        if (!In.eof() && In.fail()) {
            std::fprintf(stderr, "cannot read %s\n", File.c_str());
            return 1;
        }
        // Copied into a buffer of exactly the input's size, as the fuzzer
        // hands it over, so that a read past its end is a read past a block.
        const std::vector<uint8_t> Data(Bytes.begin(), Bytes.end());
        LLVMFuzzerTestOneInput(Data.data(), Data.size());
    }
    std::printf("%zu inputs, no crash\n", Files.size());
    return 0;
}
