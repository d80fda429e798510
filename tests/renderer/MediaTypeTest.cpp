// The media type record and its free helpers: deep copies, owned format blocks and pUnk
// references, and partial matching.

#include <gtest/gtest.h>

#include "foundation/ComBase.h"
#include "platform/MediaType.h"
#include "tests/support/FrameRecorder.h"
#include "tests/support/TestSourceFilter.h"

using TestSupport::MakeVideoType;

namespace {

// A bare COM object whose reference count shows who holds pUnk.
class Token : public ComBase<QiList<IUnknown, QiListNil>> {};

} // namespace

TEST(MediaType, CopiesAreDeepAndHoldTheirOwnPunkReference) {
    ComPointer<Token> token(new Token);
    CMediaType original = MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 8, 4, 32);
    original.pUnk = token;
    // Assigning pUnk stores the plain pointer without counting it, yet the record releases it when
    // freed.
    token->AddRef(); // the record's own reference

    AM_MEDIA_TYPE copy = {};
    ASSERT_EQ(S_OK, CopyMediaType(&copy, &original));
    EXPECT_NE(original.pbFormat, copy.pbFormat);
    EXPECT_EQ(original.cbFormat, copy.cbFormat);
    // One reference each for the token pointer, the original and the copy.
    EXPECT_EQ(3u, TestSupport::RefCountOf(token));
    // Releases what the record owns but not the record itself, which is a local here;
    // DeleteMediaType below also frees the heap record.
    FreeMediaType(copy);
    EXPECT_EQ(nullptr, copy.pbFormat);
    EXPECT_EQ(nullptr, copy.pUnk);
    EXPECT_EQ(2u, TestSupport::RefCountOf(token));

    AM_MEDIA_TYPE* created = CreateMediaType(&original);
    ASSERT_NE(nullptr, created);
    // The temporary makes a further deep copy and gives it up at the end of the statement, so the
    // count is back at 2 after the delete.
    EXPECT_TRUE(CMediaType(*created) == original);
    DeleteMediaType(created);
    EXPECT_EQ(2u, TestSupport::RefCountOf(token));

    CMediaType assigned;
    assigned = original;
    // An assignment that freed the target before reading the source would lose the format block
    // here.
    assigned = assigned; // assigning a record to itself keeps its content
    EXPECT_TRUE(assigned == original);
    EXPECT_NE(original.pbFormat, assigned.pbFormat);
    // Resetting gives back the record's format block and its token reference, hence the count of 2
    // below.
    assigned.InitMediaType();
    EXPECT_FALSE(assigned.IsValid());
    EXPECT_EQ(2u, TestSupport::RefCountOf(token));
}

TEST(MediaType, PartialTypesMatchOnWhatTheySpecify) {
    CMediaType full = MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 8, 4, 32);
    CMediaType videoOnly(&MEDIATYPE_Video);
    CMediaType rgb24(&MEDIATYPE_Video);
    rgb24.SetSubtype(&MEDIASUBTYPE_RGB24);
    CMediaType audio(&MEDIATYPE_Audio);
    // Differs from the full type only inside the format block, by its width of 16 instead of 8.
    CMediaType otherSize = MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 16, 4, 32);
    struct Case {
        const char* name;
        const CMediaType* partial;
        bool matches;
    } cases[] = {
        {"empty", nullptr, true},         {"major type only", &videoOnly, true},
        {"other subtype", &rgb24, false}, {"other major type", &audio, false},
        {"itself", &full, true},          {"other format block", &otherSize, false},
    };
    CMediaType empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null entry in the table stands for the empty type, which specifies nothing and so
        // matches.
        EXPECT_EQ(c.matches, full.MatchesPartial(c.partial ? c.partial : &empty));
    }
    EXPECT_TRUE(videoOnly.IsPartiallySpecified());
    EXPECT_FALSE(full.IsPartiallySpecified());
}
