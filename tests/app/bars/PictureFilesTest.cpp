// Every file the program's code names under its Resources folder is delivered, and every
// picture among them decodes as an image of a sensible size.

#include <gtest/gtest.h>

#include <wincodec.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "foundation/ComPointer.h"
#include "foundation/FileHelpers.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestPaths.h"

namespace {

// The source files of the program (every subsystem folder), found recursively.
void ListSources(const std::wstring& folder, std::vector<std::wstring>* files) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ListSources(path, files);
        } else if (name.size() > 2 &&
                   (name.compare(name.size() - 4, 4, L".cpp") == 0 || name.compare(name.size() - 2, 2, L".h") == 0)) {
            files->push_back(path);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// Every "Resources\\name.ext" the sources spell out, as the file name under Resources.
std::set<std::string> NamedResources() {
    std::vector<std::wstring> files;
    for (const wchar_t* folder : {L"app", L"foundation", L"drawing", L"media"})
        ListSources(TestSupport::SourcePath(folder), &files);
    const std::regex named(R"(Resources\\\\([A-Za-z0-9_]+\.(png|ico|html|ini)))");
    std::set<std::string> names;
    for (const std::wstring& file : files) {
        std::ifstream in(file.c_str(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), named), end; it != end; ++it)
            names.insert((*it)[1].str());
    }
    return names;
}

HRESULT DecodedSize(const std::wstring& path, UINT* width, UINT* height) {
    const TestSupport::DecodedPicture picture = TestSupport::DecodePictureFile(path);
    *width = picture.width;
    *height = picture.height;
    return picture.hr;
}

} // namespace

TEST(PictureFiles, EveryResourceTheCodeNamesIsDelivered) {
    const std::set<std::string> names = NamedResources();
    // The scan itself works: a bar button and the work area's overlay button are among them.
    ASSERT_TRUE(names.count("button_undo.png"));
    ASSERT_TRUE(names.count("button_toolbar.png"));
    for (const std::string& name : names) {
        const std::wstring path = TestSupport::SourcePath(L"resources/Resources/" + MultiByteToWString(name, CP_ACP));
        EXPECT_TRUE(FileExists(path)) << "missing: Resources\\" << name;
    }
    // What the about box and the main window read besides the pictures.
    for (const wchar_t* file : {L"About.html", L"AboutProfile.ini", L"AppIcon.ico"})
        EXPECT_TRUE(FileExists(TestSupport::SourcePath(std::wstring(L"resources/Resources/") + file)));
}

TEST(PictureFiles, EveryPictureDecodesAtItsDrawingSize) {
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    struct Case {
        const char* prefix;
        UINT width, height; // 0: any square size of at least 16
    } kinds[] = {
        {"button_toolbar", 100, 100},
        {"button_livemode", 256, 64},
        {"button_playbackmode", 256, 64},
        {"button_drawingmode", 256, 64},
        {"About", 256, 64},
        {"button_", 80, 80},
        {"tip_wbmode", 48, 48},
        {"tip_preview", 48, 48},
        {"tip_", 24, 24},
        {"img_", 0, 0},
    };
    for (const std::string& name : NamedResources()) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        UINT width = 0, height = 0;
        const std::wstring path = TestSupport::SourcePath(L"resources/Resources/" + MultiByteToWString(name, CP_ACP));
        ASSERT_HRESULT_SUCCEEDED(DecodedSize(path, &width, &height)) << name;
        for (const Case& kind : kinds) {
            if (name.rfind(kind.prefix, 0) != 0)
                continue;
            if (kind.width) {
                EXPECT_EQ(kind.width, width) << name;
                EXPECT_EQ(kind.height, height) << name;
            } else {
                EXPECT_GE(width, 16u) << name;
            }
            break;
        }
    }
    CoUninitialize();
}
