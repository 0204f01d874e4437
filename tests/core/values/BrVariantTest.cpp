/*
 * Checks how a BrVariant reads, prints, compares, copies and refills its value, along with the
 * attributes and the attribute list that carry such values. A shared fixture puts a pool over a
 * scratch block into allocator slot (1, 2), so a test can tell from the pool's allocation count
 * whether a text took, kept or gave back a block. Most tests walk a table of inputs and expected
 * results, and many run each text in narrow and wide form to hold both to the same answer.
 * Floating-point reads are measured against the C library's strtod. Output variables usually start
 * at a value no case expects, so a conversion that writes nothing fails.
 */
#include "core/memory/BrMemoryManager.h"
#include "core/memory/BrPoolAllocator.h"
#include "core/text/BrString.h"
#include "core/text/BrWString.h"
#include "core/values/BrAttribute.h"
#include "core/values/BrVariant.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with a new pool. Variants
// local to a test body are destroyed before the fixture, which lets them return their blocks while
// the pool still stands in its slot.
class VariantTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the pool is complete when its address is
    // handed to the manager.
    VariantTest() { BrMemoryManager::Get()->SetAllocator(1, 2, &m_kPool); }
    // The slot is emptied before the members are destroyed; otherwise the manager would keep a
    // pointer to a dead pool.
    ~VariantTest() override { BrMemoryManager::Get()->SetAllocator(1, 2, nullptr); }

    // Must stay declared above m_kPool: members are built in declaration order and destroyed in
    // reverse, so the bytes exist before the pool takes them and outlast it.
    std::unique_ptr<unsigned char[]> m_pucBytes{new unsigned char[64 * 1024]};
    // The start moves up by 16 bytes and the size shrinks by the same 16, which keeps the pool's
    // end at the end of the array.
    BrPoolAllocator m_kPool{m_pucBytes.get() + 16, 64 * 1024 - 16, "Scratch"};
};

// Leading space is skipped and reading stops at the first character that is no digit, so " 42abc"
// gives 42 and "abc" gives 0. The 8-bit results are the low byte of the saturated 32-bit one:
// "99999999999" stops at 2147483647, which is 0x7FFFFFFF, and its low byte 0xFF reads as 255
// unsigned and -1 signed.
TEST_F(VariantTest, ConvertsTextsToIntegersLikeTheDataExpects) {
    const struct {
        const char* pcText;
        std::int32_t iInt32;
        std::uint8_t ucUInt8;
        std::int8_t cInt8;
    } akCases[] = {{" 42abc", 42, 42, 42}, {"abc", 0, 0, 0}, {"-1", -1, 0xFF, -1}, {"+7", 7, 7, 7},
                   {"99999999999", 2147483647, 0xFF, -1}, {"", 0, 0, 0}};
    for (const auto& kCase : akCases) {
        // The wide twin is made by widening char by char, which is right only because the texts in
        // the table are ASCII.
        for (const BrVariant& kValue :
             {BrVariant(1, 2, kCase.pcText), BrVariant(1, 2, std::u16string(kCase.pcText, kCase.pcText + std::strlen(kCase.pcText)).c_str())}) {
            // Neither -99 nor 99 is an expected result in the table, so a conversion that leaves
            // its output alone cannot pass.
            std::int32_t iValue = -99;
            std::uint8_t ucValue = 99;
            std::int8_t cValue = 99;
            kValue.ToInt32(iValue);
            kValue.ToUInt8(ucValue);
            kValue.ToInt8(cValue);
            EXPECT_EQ(iValue, kCase.iInt32) << kCase.pcText;
            EXPECT_EQ(ucValue, kCase.ucUInt8) << kCase.pcText;
            EXPECT_EQ(cValue, kCase.cInt8) << kCase.pcText;
        }
    }
    // 1099511627776 is 2^40, beyond 32 bits, so a 64-bit read that went through the saturated
    // 32-bit one would fail here.
    std::int64_t llValue = 0;
    BrVariant(1, 2, "1099511627776").ToInt64(llValue);
    EXPECT_EQ(llValue, 1099511627776);
    float fValue = 0;
    // Floats stop at trailing characters too: the exponent is read, the x ends the number, and
    // -2.5e1 is -25.
    BrVariant(1, 2, "  -2.5e1x").ToFloat(fValue);
    EXPECT_EQ(fValue, -25.0f);
}

// A text past either end of the range must give the nearest limit, never a wrapped value.
// 18446744073709551617 is 2^64 + 1, which would be 1 in wrapped 64-bit arithmetic, yet both widths
// expect their maximum. Leading zeros must not count as size: a text of more than twenty digits
// can still stand for 12.
TEST_F(VariantTest, IntegerTextsSaturateExactlyAtTheirLimits) {
    // The smallest values are written as the negated maximum minus 1, because a literal such as
    // 9223372036854775808 does not fit a signed 64-bit type before the minus sign is applied.
    const struct {
        const char* pcText;
        std::int32_t iInt32;
        std::int64_t llInt64;
    } akCases[] = {
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 2147483647, 2147483648},
        {"-2147483648", -2147483647 - 1, -2147483648ll},
        {"-2147483649", -2147483647 - 1, -2147483649ll},
        {"21474836470", 2147483647, 21474836470ll},
        {"9223372036854775807", 2147483647, 9223372036854775807ll},
        {"9223372036854775808", 2147483647, 9223372036854775807ll},
        {"-9223372036854775808", -2147483647 - 1, -9223372036854775807ll - 1},
        {"-9223372036854775809", -2147483647 - 1, -9223372036854775807ll - 1},
        {"99999999999999999999", 2147483647, 9223372036854775807ll},
        // Twenty digits whose first nineteen fit: the next step would pass 2^64.
        {"20000000000000000000", 2147483647, 9223372036854775807ll},
        {"-20000000000000000000", -2147483647 - 1, -9223372036854775807ll - 1},
        {"18446744073709551616", 2147483647, 9223372036854775807ll},
        {"92233720368547758080", 2147483647, 9223372036854775807ll},
        {"0000000000000000000000012", 12, 12},
        // Nineteen digits are summed unchecked; twenty or more may wrap and are read again.
        {"9999999999999999999", 2147483647, 9223372036854775807ll},
        {"-9999999999999999999", -2147483647 - 1, -9223372036854775807ll - 1},
        {"1844674407370955161", 2147483647, 1844674407370955161ll},
        {"-0000000000000000001", -1, -1},
        {"00000000000000000001", 1, 1},
        {"-00000000000000000002147483648", -2147483647 - 1, -2147483648ll},
        {"18446744073709551617", 2147483647, 9223372036854775807ll},
        {"-18446744073709551617", -2147483647 - 1, -9223372036854775807ll - 1},
        {"36893488147419103232", 2147483647, 9223372036854775807ll},
        {"18446744073709551616000000000000000000", 2147483647, 9223372036854775807ll},
    };
    for (const auto& kCase : akCases) {
        for (const BrVariant& kValue :
             {BrVariant(1, 2, kCase.pcText), BrVariant(1, 2, std::u16string(kCase.pcText, kCase.pcText + std::strlen(kCase.pcText)).c_str())}) {
            // Zero works as the start value because no row of this table expects 0.
            std::int32_t iValue = 0;
            std::int64_t llValue = 0;
            kValue.ToInt32(iValue);
            kValue.ToInt64(llValue);
            EXPECT_EQ(iValue, kCase.iInt32) << kCase.pcText;
            EXPECT_EQ(llValue, kCase.llInt64) << kCase.pcText;
        }
    }
}

// Both signs are needed to pin the rule down: rounding to nearest would give 3 and -3, and
// rounding down would give 2 and -3, while truncation gives 2 and -2.
TEST_F(VariantTest, TruncatesFloatsTowardZero) {
    std::int32_t iValue = 0;
    BrVariant(2.9f).ToInt32(iValue);
    EXPECT_EQ(iValue, 2);
    BrVariant(-2.9f).ToInt32(iValue);
    EXPECT_EQ(iValue, -2);
    BrVariant(1e30f).ToInt32(iValue);  // no undefined conversion
    BrVariant(7.75).ToInt32(iValue);
    EXPECT_EQ(iValue, 7);
    bool bValue = false;
    BrVariant(0.0f).ToBool(bValue);
    EXPECT_FALSE(bValue);
}

// ToBool does more than read: on a text it replaces the value with the resulting bool and releases
// the owned text. Code that needs the text afterwards has to read it first or work on a copy.
TEST_F(VariantTest, TextReadAsBoolBecomesABool) {
    BrVariant kValue(1, 2, "TRUE");
    // Taken after kValue was built, so the count includes the block of its text.
    const std::uint32_t uiAllocations = m_kPool.GetAllocationCount();
    bool bValue = false;
    kValue.ToBool(bValue);
    EXPECT_TRUE(bValue);
    EXPECT_EQ(kValue.GetType(), BrVariant::VariantBool);
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations - 1);  // the copy went back
    char acText[16];
    // The text form now comes from the bool, hence the lower-case "true" although the variant was
    // made from "TRUE".
    kValue.ToText(acText, sizeof(acText));
    EXPECT_STREQ(acText, "true");
    for (const char16_t* pcText : {u"1", u"tRuE"}) {
        BrVariant kWide(1, 2, pcText);
        kWide.ToBool(bValue);
        EXPECT_TRUE(bValue);
    }
    // bValue is still true from the loop above, so this also shows that a text which is not true
    // writes false rather than leaving the output alone.
    BrVariant kNo(1, 2, "yes");
    kNo.ToBool(bValue);
    EXPECT_FALSE(bValue);
}

// Bool reading takes the whole text or nothing, unlike integer reading: "10" and "1 " begin with a
// 1 and are still false, and no white space is trimmed. Case is ignored. A text that reads as
// false turns the variant into a bool just as a true one does.
TEST_F(VariantTest, ReadsAsTrueOnlyTheWholeTextOneOrTrueInEitherWidth) {
    const struct {
        const char* pcText;
        bool bTrue;
    } akCases[] = {
        {"1", true},      {"TRUE", true},  {"tRuE", true}, {"10", false},  {"1 ", false},
        {"true ", false}, {"truer", false}, {"yes", false}, {"0", false},   {"", false},
    };
    for (const auto& kCase : akCases) {
        const std::string kNarrow(kCase.pcText);
        const std::u16string kWide(kNarrow.begin(), kNarrow.end());
        // A plain array, where other tests loop over an initializer list, because the elements of
        // such a list are const and ToBool changes the variant it is called on.
        BrVariant akValues[] = {BrVariant(1, 2, kCase.pcText), BrVariant(1, 2, kWide.c_str())};
        for (BrVariant& kValue : akValues) {
            // Starting from the opposite of the expected result makes a missing write fail in each
            // row.
            bool bValue = !kCase.bTrue;
            kValue.ToBool(bValue);
            EXPECT_EQ(bValue, kCase.bTrue) << '"' << kCase.pcText << '"';
            EXPECT_EQ(kValue.GetType(), BrVariant::VariantBool) << '"' << kCase.pcText << '"';
        }
    }
}

// Numbers convert by other rules than texts. The integer 2^63 + 5 gives its low 32 bits, 5, where
// a text of that size would saturate. -0.5 truncates to 0 as an integer but is true as a bool, so
// the bool comes from the float itself and not from its integer form. An empty variant and four
// floats give 0 and false.
TEST_F(VariantTest, ConvertsEveryValueThatIsNoTextByTheDocumentedTable) {
    struct Case {
        BrVariant kValue;
        std::int32_t iInteger;
        float fFloat;
        bool bBool;
    };
    // The pointer 0x10 reads as its address, 16, and a null pointer as 0 and false.
    Case akCases[] = {
        {BrVariant(reinterpret_cast<const void*>(0x10)), 16, 16.0f, true},
        {BrVariant(static_cast<const void*>(nullptr)), 0, 0.0f, false},
        {BrVariant(true), 1, 1.0f, true},
        {BrVariant(false), 0, 0.0f, false},
        {BrVariant(-0.5f), 0, -0.5f, true},
        {BrVariant(-3.75), -3, -3.75f, true},
        {BrVariant(static_cast<std::uint64_t>((1ull << 63) + 5)), 5, 9.2233720368547758e18f, true},
        {BrVariant(static_cast<std::int64_t>(-7)), -7, -7.0f, true},
        {BrVariant(), 0, 0.0f, false},
        {BrVariant::Float4(1, 2, 3, 4), 0, 0.0f, false},
    };
    for (std::size_t i = 0; i < std::size(akCases); ++i) {
        Case& kCase = akCases[i];
        std::int32_t iInteger = 99;
        kCase.kValue.ToInt32(iInteger);
        EXPECT_EQ(iInteger, kCase.iInteger) << i;
        float fFloat = 99.0f;
        kCase.kValue.ToFloat(fFloat);
        EXPECT_EQ(fFloat, kCase.fFloat) << i;
        double dDouble = 99.0;
        kCase.kValue.ToDouble(dDouble);
        // The table holds only floats, so the double is narrowed before the comparison. For 2^63 +
        // 5 the 5 is lost in either type, as it lies far below their precision at that size.
        EXPECT_EQ(static_cast<float>(dDouble), kCase.fFloat) << i;
        bool bBool = !kCase.bBool;
        kCase.kValue.ToBool(bBool);
        EXPECT_EQ(bBool, kCase.bBool) << i;
    }
}

// Vertical tab and form feed count as white space like the space, tab and line ends, and a mixed
// run is skipped as a whole. Integers of both sizes and floats have to agree on this, in narrow
// and wide texts.
TEST_F(VariantTest, NumbersMayFollowAnyLeadingWhiteSpace) {
    for (const char* pcText : {" 42", "\t42", "\n42", "\v42", "\f42", "\r\n\t 42"}) {
        const std::string kNarrow(pcText);
        const std::u16string kWide(kNarrow.begin(), kNarrow.end());
        for (const BrVariant& kValue : {BrVariant(1, 2, pcText), BrVariant(1, 2, kWide.c_str())}) {
            std::int32_t iValue = 0;
            kValue.ToInt32(iValue);
            // Prints the code of the first character, since white space itself would be unreadable
            // in a failure message.
            EXPECT_EQ(iValue, 42) << static_cast<int>(pcText[0]);
            std::int64_t llValue = 0;
            kValue.ToInt64(llValue);
            EXPECT_EQ(llValue, 42) << static_cast<int>(pcText[0]);
            float fValue = 0.0f;
            kValue.ToFloat(fValue);
            EXPECT_EQ(fValue, 42.0f) << static_cast<int>(pcText[0]);
        }
    }
}

// Each row is checked three ways: written to a buffer, measured by TextLength and stored in a
// BrString. TextLength leaves out the terminator, so a buffer for the whole form needs one more
// byte.
TEST_F(VariantTest, WritesTheDocumentedTextForms) {
    const struct {
        BrVariant kValue;
        const char* pcForm;
    } akCases[] = {
        {BrVariant(), ""},
        {BrVariant(static_cast<std::uint64_t>((1ull << 32) + 1)), "4294967297"},
        {BrVariant(static_cast<std::int64_t>(-(1ll << 40))), "-1099511627776"},
        {BrVariant(0.5f), "0.500000"},
        {BrVariant(2.25), "2.250000"},
        {BrVariant(false), "false"},
        {BrVariant::Float4(1, 2, 3, 4), "1.000000,2.000000,3.000000,4.000000"},
        {BrVariant(reinterpret_cast<const void*>(0xBEEF)), "Pointer <0xBEEF>"},
        {BrVariant(1, 2, u"Caf\u00E9"), "Caf\xE9"},
    };
    for (const auto& kCase : akCases) {
        // Large enough for the longest form in the table, the four floats: four times 8 characters
        // and three commas make 35.
        char acText[64];
        kCase.kValue.ToText(acText, sizeof(acText));
        EXPECT_STREQ(acText, kCase.pcForm);
        EXPECT_EQ(kCase.kValue.TextLength(), std::strlen(kCase.pcForm));
        BrString kString;
        kCase.kValue.ToString(kString);
        EXPECT_STREQ(kString.GetText(), kCase.pcForm);
    }
    BrWString kWide;
    BrVariant(static_cast<std::uint64_t>(12)).ToWString(kWide);
    EXPECT_EQ(std::u16string(kWide.GetText()), u"12");
    // The size passed to ToText includes the terminator: of eight letters, five bytes keep four.
    char acShort[5];
    BrVariant(1, 2, "abcdefgh").ToText(acShort, sizeof(acShort));
    EXPECT_STREQ(acShort, "abcd");
}

TEST_F(VariantTest, WideTextFormsOfLongNumbersAreWhole) {
    // "%f" of a large double runs past 255 characters; a wide string or a wide buffer that
    // holds the whole form gets all of it, as the narrow string does.
    const struct {
        BrVariant kValue;
        double dPrinted;
    } akCases[] = {
        {BrVariant(1e300), 1e300},
        {BrVariant(-1.7976931348623157e308), -1.7976931348623157e308},
        {BrVariant(2.5e254), 2.5e254},
    };
    for (const auto& kCase : akCases) {
        char acExpected[512];
        // The expected text comes from the C library's own "%f", so the long run of digits need
        // not be spelled out here.
        std::snprintf(acExpected, sizeof(acExpected), "%f", kCase.dPrinted);
        const std::u16string kExpected(acExpected, acExpected + std::strlen(acExpected));
        SCOPED_TRACE(acExpected);
        // Guards the test itself: a case of 255 characters or fewer would no longer exercise the
        // long form, so the test stops there.
        ASSERT_GT(kExpected.size(), 255u);

        BrString kNarrow;
        kCase.kValue.ToString(kNarrow);
        EXPECT_STREQ(kNarrow.GetText(), acExpected);
        BrWString kWide;
        kCase.kValue.ToWString(kWide);
        EXPECT_EQ(std::u16string(kWide.GetText()), kExpected);
        char16_t acWide[1024];
        // The size counts char16_t units, not bytes: 1024 is the number of elements in acWide.
        kCase.kValue.ToWideText(acWide, 1024);
        EXPECT_EQ(std::u16string(acWide), kExpected);
        // A smaller buffer still gets the form cut to it.
        kCase.kValue.ToWideText(acWide, 11);
        // Eleven units hold ten characters and the terminator.
        EXPECT_EQ(std::u16string(acWide), kExpected.substr(0, 10));
        // A text compared with the number reads the number's whole form.
        BrVariant kOther(kCase.kValue);
        EXPECT_TRUE(BrVariant(1, 2, acExpected).Equals(kOther));
        EXPECT_TRUE(BrVariant(1, 2, kExpected.c_str()).Equals(kOther));
    }
}

// Float4(1, 2, 3, 4) comes back as 2, 3, 4, 1: the first argument moves to the last place and the
// others step one forward. A caller that expects the order of construction would read each
// component from the wrong index.
TEST_F(VariantTest, GivesFourFloatsWithTheFirstLast) {
    float afValues[4] = {9, 9, 9, 9};
    BrVariant::Float4(1, 2, 3, 4).ToFloat4(afValues);
    EXPECT_EQ(afValues[0], 2.0f);
    EXPECT_EQ(afValues[1], 3.0f);
    EXPECT_EQ(afValues[2], 4.0f);
    EXPECT_EQ(afValues[3], 1.0f);
    // A text that lists four numbers is not parsed into them; the first float is expected to be 0,
    // not 2 or 1.
    BrVariant(1, 2, "1,2,3,4").ToFloat4(afValues);
    EXPECT_EQ(afValues[0], 0.0f);
    BrVariant kCopy(BrVariant::Float4(5, 6, 7, 8));
    kCopy.ToFloat4(afValues);
    EXPECT_EQ(afValues[2], 8.0f);
    // Copies and assignments from a variant that exists carry all four floats.
    const BrVariant kSource = BrVariant::Float4(1, 2, 3, 4);
    BrVariant kCopied(kSource);
    // Holds an owned text at first, so the assignment has to change the type as well as carry the
    // floats over.
    BrVariant kAssigned(1, 2, "text");
    kAssigned = kSource;
    for (const BrVariant* pkValue : {&kCopied, &kAssigned}) {
        pkValue->ToFloat4(afValues);
        EXPECT_EQ(afValues[0], 2.0f);
        EXPECT_EQ(afValues[1], 3.0f);
        EXPECT_EQ(afValues[2], 4.0f);
        EXPECT_EQ(afValues[3], 1.0f);
    }
}

// Texts compare without regard to case or width, and a number, bool or pointer equals a text that
// matches its printed form. A pointer does not equal an integer of the same address, although it
// converts to that integer. An empty variant equals an empty text but not another empty variant.
TEST_F(VariantTest, ComparesAcrossTypesByTheDocumentedRules) {
    // The longest text an operand's text form keeps when it is compared with a text.
    const std::string kLongNarrow(254, 'w');
    // The same letter in the other case, so the two long texts are equal only if the comparison
    // ignores case along their whole length. The table tries them in both orders.
    const std::u16string kLongWide(254, u'W');
    struct Case {
        BrVariant kA;
        BrVariant kB;
        bool bEqual;
    };
    // The order of the operands matters: the left one picks the type. With 0.1f on the left, 0.1
    // is narrowed and the two match; with 0.1 on the left, 0.1f is widened to about 0.1000000015
    // and they differ. 1.5 is exact in both types and matches either way.
    Case akCases[] = {
        {BrVariant(5ll), BrVariant(1, 2, "5"), true},
        {BrVariant(5ll), BrVariant(5.0f), true},
        {BrVariant(5ll), BrVariant(6.0f), false},
        {BrVariant(reinterpret_cast<const void*>(0x10)), BrVariant(reinterpret_cast<const void*>(0x10)), true},
        {BrVariant(reinterpret_cast<const void*>(0x10)), BrVariant(16ll), false},
        {BrVariant(), BrVariant(1, 2, ""), true},
        {BrVariant(), BrVariant(), false},
        {BrVariant(1, 2, "Nurse"), BrVariant(1, 2, u"NURSE"), true},
        {BrVariant(true), BrVariant(1, 2, "TRUE"), true},
        {BrVariant(false), BrVariant(1, 2, "1"), false},
        {BrVariant(1.5), BrVariant(1.5f), true},
        // A float compares with the other narrowed to float, a double with the other widened.
        {BrVariant(0.1f), BrVariant(0.1), true},
        {BrVariant(0.1), BrVariant(0.1f), false},
        {BrVariant(1, 2, u"Nurse"), BrVariant(1, 2, "NURSE"), true},
        {BrVariant(reinterpret_cast<const void*>(0xBEEF)), BrVariant(1, 2, "pointer <0xbeef>"), true},
        {BrVariant(1, 2, kLongWide.c_str()), BrVariant(1, 2, kLongNarrow.c_str()), true},
        {BrVariant(1, 2, kLongNarrow.c_str()), BrVariant(1, 2, kLongWide.c_str()), true},
        {BrVariant::Float4(1, 2, 3, 4), BrVariant::Float4(1, 2, 3, 4), true},
        {BrVariant::Float4(1, 2, 3, 4), BrVariant::Float4(1, 2, 3, 5), false},
    };
    for (std::size_t i = 0; i < std::size(akCases); ++i) {
        EXPECT_EQ(akCases[i].kA.Equals(akCases[i].kB), akCases[i].bEqual) << i;
    }
    EXPECT_TRUE(BrVariant(1, 2, "Ward").EqualsName("WARD"));
    // A number is matched by its printed form, so 12 has the name "12".
    EXPECT_TRUE(BrVariant(12ll).EqualsName("12"));
    EXPECT_FALSE(BrVariant(12ll).EqualsName("13"));
}

// Who owns the text decides what a copy does. A borrowed text is shared by address and has no
// allocator, so the original characters must outlive each variant that points to them. An owned
// text is duplicated, and each variant releases its own block.
TEST_F(VariantTest, CopiesOwnedTextAndSharesBorrowedText) {
    const char* pcBorrowed = "borrowed";
    BrVariant kBorrowed = BrVariant::Borrowed(pcBorrowed);
    BrVariant kCopy(kBorrowed);
    EXPECT_EQ(kCopy.GetText(), pcBorrowed);
    EXPECT_EQ(kCopy.GetAllocator(), nullptr);

    BrVariant kOwned(1, 2, "owned");
    BrVariant kOwnedCopy;
    kOwnedCopy = kOwned;
    // Different addresses with equal contents show a real duplicate; a shared address would let
    // two variants free one block.
    EXPECT_NE(kOwnedCopy.GetText(), kOwned.GetText());
    EXPECT_STREQ(kOwnedCopy.GetText(), "owned");
    EXPECT_EQ(kOwnedCopy.GetAllocator(), &m_kPool);

    // Naming a slot in the copy places the new text there instead of in the source's slot.
    BrVariant kElsewhere(kOwned, 8, 3);
    EXPECT_EQ(kElsewhere.GetAllocator(), BrMemoryManager::Get()->GetAllocator(8, 3));
    EXPECT_STREQ(kElsewhere.GetText(), "owned");
    // For borrowed text the slot makes no difference: the copy still points to the original
    // characters.
    BrVariant kStillBorrowed(kBorrowed, 8, 3);
    EXPECT_EQ(kStillBorrowed.GetText(), pcBorrowed);

    const std::uint32_t uiAllocations = m_kPool.GetAllocationCount();
    // Assigning a number over an owned text must return the block to the pool, hence one
    // allocation fewer.
    kOwnedCopy = BrVariant(3ll);
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations - 1);
}

// Each wide text is compared with a narrow twin, so the two reading paths must stop at the same
// character and round alike.
TEST_F(VariantTest, WideTextsReadAsTheSameFloatsAsNarrowOnes) {
    // Short numbers, a non-ASCII unit ending one, and one longer than 64 characters.
    const std::u16string akCases[] = {u"12.5", u" -3.25e2xyz", u"4.5\u00B0C", u"\u00B07", u"1e-2\u20AC9", u"",
                                      u"0." + std::u16string(70, u'0') + u"15e72", u"inf", u"0x1p3"};
    for (const std::u16string& kCase : akCases) {
        std::string kNarrow;
        // A unit outside ASCII becomes a question mark, which ends a number just as that unit
        // should. The degree sign in the third case therefore leaves 4.5 in both forms.
        for (char16_t cUnit : kCase) kNarrow += cUnit < 0x80 ? static_cast<char>(cUnit) : '?';
        // The start values differ between wide and narrow, so two reads that both write nothing do
        // not look equal.
        float fWide = -1.0f;
        float fNarrow = -2.0f;
        double dWide = -1.0;
        double dNarrow = -2.0;
        BrVariant(1, 2, kCase.c_str()).ToFloat(fWide);
        BrVariant(1, 2, kNarrow.c_str()).ToFloat(fNarrow);
        BrVariant(1, 2, kCase.c_str()).ToDouble(dWide);
        BrVariant(1, 2, kNarrow.c_str()).ToDouble(dNarrow);
        EXPECT_EQ(fWide, fNarrow) << kNarrow;
        EXPECT_EQ(dWide, dNarrow) << kNarrow;
    }
    float fValue = 0.0f;
    // Two readers could agree on a wrong number, so the long text is also checked against its
    // known value: 15 behind seventy zeros is 15e-72, and the exponent 72 brings it back to 15.
    BrVariant(1, 2, (u"0." + std::u16string(70, u'0') + u"15e72").c_str()).ToFloat(fValue);
    EXPECT_FLOAT_EQ(fValue, 15.0f);
}

// strtod sets the expected result for each text, including those that are no number and those out
// of range, so the table needs no second column.
TEST_F(VariantTest, TextsReadAsTheFloatsTheCLibraryReads) {
    // Signs, white space, hexadecimal, ends out of range both ways, subnormals, special
    // values and texts that are no number at all.
    for (const char* pcText : {"12.5", "+1.5", " \t-2.25e1x", "0x1p3", "-0X10", "0x", "1e400", "-1e400", "1e-400",
                               "4e-320", ".5", "-.5e1", "1.5e", "1,5", "inf", "-Infinity", "nan", "", "-", "abc",
                               "00012.5000", "340282356779733661637539395458142568448"}) {
        double dValue = -7.0;
        BrVariant(1, 2, pcText).ToDouble(dValue);
        const double dExpected = std::strtod(pcText, nullptr);
        // NaN never compares equal, not even to itself, and its bits may vary, so only its being a
        // NaN is checked.
        if (std::isnan(dExpected)) {
            EXPECT_TRUE(std::isnan(dValue)) << pcText;
        } else {
            // Comparing bits rather than values also tells -0.0 from 0.0, which the == operator
            // treats as equal.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(dValue), std::bit_cast<std::uint64_t>(dExpected)) << pcText;
        }
    }
}

// Demands the exact double, not a close one. 9007199254740993 is 2^53 + 1, which no double can
// hold; it must round to 9007199254740992 as strtod does. A shortcut that sums digits as an
// integer is right only while that integer and the power of ten are both exact.
TEST_F(VariantTest, PlainDecimalsReadBitForBitAsTheCLibraryReadsThemInEitherWidth) {
    // Around the limits of an exactly held value: 2^53, 19 and 20 digits (also 20 whose sum
    // wraps past 2^64 to a small value), 22 and 23 digits after the point; the forms a plain
    // decimal may take, and ends that are not plain.
    for (const char* pcText :
         {"0", "-0", "-0.0", "1", "12.5", "0.1", "0.3", "-0.000123", "488.5", "135.25", "0.30000000000000004",
          "9007199254740992", "9007199254740993", "-9007199254740993", "900719925474099.3", "4503599627370496.5",
          "1234567890123456789", "12345678901234567890", "0.1234567890123456789", "0.0000000000000000000001",
          "0.00000000000000000000001", "0000000000000000000001", "00000000000000000000001", "1.7976931348623157",
          "5.", ".5", "-.5", ".", "-", "-.", "3.14159abc", "2.5e3", "2.5E-3", "7.e1", " \n 42.75", "1.5.5", "1-2",
          "18446744073709551617", "-18446744073709551616", "1844674407370955161.7", "36893488147419103233"}) {
        SCOPED_TRACE(pcText);
        const double dExpected = std::strtod(pcText, nullptr);
        std::u16string kWide;
        for (const char* pc = pcText; *pc != '\0'; ++pc) kWide += static_cast<char16_t>(*pc);
        double dNarrow = -7.0;
        double dWide = -7.0;
        float fNarrow = -7.0f;
        float fWide = -7.0f;
        BrVariant(1, 2, pcText).ToDouble(dNarrow);
        BrVariant(1, 2, kWide.c_str()).ToDouble(dWide);
        BrVariant(1, 2, pcText).ToFloat(fNarrow);
        BrVariant(1, 2, kWide.c_str()).ToFloat(fWide);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(dNarrow), std::bit_cast<std::uint64_t>(dExpected));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(dWide), std::bit_cast<std::uint64_t>(dExpected));
        // The expected float is the double narrowed, so the text is rounded first to double and
        // then to float. Reading straight to float could differ in the last bit for some texts.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fNarrow), std::bit_cast<std::uint32_t>(static_cast<float>(dExpected)));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fWide), std::bit_cast<std::uint32_t>(static_cast<float>(dExpected)));
    }
}

// Narrowing maps characters to single bytes: the euro sign becomes 0x80 and e-acute 0xE9. A
// character with no byte becomes one question mark, even when it takes two units like the emoji.
// The size includes the terminator, so size 4 keeps "abc" and size 1 leaves an empty text.
TEST_F(VariantTest, WideTextNarrowsThroughTheCodePageCutToTheBuffer) {
    // The euro result is written as two literals because a hexadecimal escape takes in each hex
    // digit that follows, and the 5 would become part of it.
    const struct {
        std::u16string kText;
        std::uint32_t uiSize;
        std::string kExpected;
    } akCases[] = {{u"Bed 12", 64, "Bed 12"},          {u"abcdef", 4, "abc"},
                   {u"caf\u00E9", 64, "caf\xE9"},       {u"abc\u00E9", 3, "ab"},
                   {u"a\U0001F600b", 64, "a?b"},        {u"\u20AC5", 64, "\x80" "5"},
                   {u"", 8, ""},                         {u"xyz", 1, ""}};
    for (const auto& kCase : akCases) {
        char acBuffer[64];
        // Filling the buffer with a visible character means the terminator has to come from
        // ToText; a zero that happened to be there cannot stand in for it.
        std::memset(acBuffer, '#', sizeof(acBuffer));
        BrVariant(1, 2, kCase.kText.c_str()).ToText(acBuffer, kCase.uiSize);
        EXPECT_EQ(std::string(acBuffer), kCase.kExpected);
    }
}

// Refilling with a text no longer than the held one must keep the block, so a pointer from
// GetWideText may stay the same while the characters behind it change. Callers must not rely on
// either outcome. The length argument counts units without the terminator.
TEST_F(VariantTest, RefilledWideTextReusesItsBlockOnlyWhereTheTextFits) {
    BrVariant kValue;
    kValue.AssignWideText(1, 2, u"twelve", 6);
    ASSERT_EQ(kValue.GetAllocator(), &m_kPool);
    const char16_t* pcBlock = kValue.GetWideText();
    const std::uint32_t uiAllocations = m_kPool.GetAllocationCount();

    kValue.AssignWideText(1, 2, u"ten", 3);
    // Three units fit where six were held: same address, same allocation count.
    EXPECT_EQ(kValue.GetWideText(), pcBlock);
    EXPECT_EQ(std::u16string(kValue.GetWideText()), u"ten");
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);

    // The fit is judged by the text held now, not by the block's first text.
    kValue.AssignWideText(1, 2, u"eleven", 6);
    EXPECT_EQ(std::u16string(kValue.GetWideText()), u"eleven");
    // Six units against the three held now do not fit by that rule. The variant still owns one
    // block afterwards, so the count is unchanged.
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);

    // A copy owns its own text, as for any owned value.
    BrVariant kCopy(kValue);
    // Refilling the original must not reach into the copy, which would happen if both pointed to
    // one block.
    kValue.AssignWideText(1, 2, u"x", 1);
    EXPECT_EQ(std::u16string(kCopy.GetWideText()), u"eleven");

    // A value of another type or from another slot gets a new block.
    bool bValue = true;
    // Reading as a bool drops the wide text and its block, so the next assignment starts from a
    // value that is not a text.
    kValue.ToBool(bValue);
    kValue.AssignWideText(1, 2, u"true", 4);
    EXPECT_EQ(kValue.GetType(), BrVariant::VariantWideText);
    EXPECT_EQ(std::u16string(kValue.GetWideText()), u"true");
    // "tr" would fit in the space of "true", but the slot differs, so the text has to move to the
    // other allocator and the pool gets its block back.
    kValue.AssignWideText(8, 3, u"tr", 2);
    EXPECT_EQ(kValue.GetAllocator(), BrMemoryManager::Get()->GetAllocator(8, 3));
    EXPECT_EQ(std::u16string(kValue.GetWideText()), u"tr");
    // Only the copy remains in the pool.
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);
}

// The length argument counts bytes. Fit is judged by comparing bytes with held units, which needs
// no decoding first: a UTF-8 sequence of one to four bytes never yields more units than it has
// bytes.
TEST_F(VariantTest, Utf8IsWidenedIntoTheBlockWhereTheBytesFit) {
    BrVariant kValue;
    // Fourteen bytes become nine units: the accented letter takes two bytes and the euro sign
    // three for one unit each, and the emoji takes four bytes for two units.
    kValue.AssignUtf8AsWideText(1, 2, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", 14);
    ASSERT_EQ(kValue.GetAllocator(), &m_kPool);
    EXPECT_EQ(std::u16string(kValue.GetWideText()), u"caf\u00E9 \u20AC \U0001F600");
    const char16_t* pcBlock = kValue.GetWideText();
    const std::uint32_t uiAllocations = m_kPool.GetAllocationCount();

    // Up to as many bytes as the held text has units fit in place.
    kValue.AssignUtf8AsWideText(1, 2, "\xC3\xA9t\xC3\xA9 abc", 9);
    EXPECT_EQ(kValue.GetWideText(), pcBlock);
    EXPECT_EQ(std::u16string(kValue.GetWideText()), u"\u00E9t\u00E9 abc");
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);

    // More bytes than that take a new block; bytes that are not UTF-8 are the code page's.
    kValue.AssignUtf8AsWideText(1, 2, "0123456789\xE9\x80", 12);
    EXPECT_EQ(std::u16string(kValue.GetWideText()), u"0123456789\u00E9\u20AC");
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);
    kValue.AssignUtf8AsWideText(1, 2, "\xE9", 1);
    EXPECT_EQ(std::u16string(kValue.GetWideText()), u"\u00E9");
    // Zero bytes still leave a readable empty text, not a null pointer.
    kValue.AssignUtf8AsWideText(1, 2, "", 0);
    EXPECT_EQ(std::u16string(kValue.GetWideText()), u"");
}

// Tries each length up to 20 with the two-byte character at each position, so a widening that
// handles several bytes at a time is tested at its edges as well.
TEST_F(VariantTest, Utf8OfEveryShortLengthIsWidenedWhereverItsOtherCharactersStand) {
    BrVariant kRefilled;
    // Starts with 40 units, more than a later text needs, so the first refill finds room. After
    // that the held length follows the last text: five ASCII bytes over five units fit, while the
    // six bytes of a five-letter text with one accent do not.
    kRefilled.AssignUtf8AsWideText(1, 2, std::string(40, ' ').c_str(), 40);
    for (std::size_t uiLength = 0; uiLength <= 20; ++uiLength) {
        // ASCII alone, then a two-byte character at each place.
        for (std::size_t uiAt = 0; uiAt <= uiLength; ++uiAt) {
            std::string kUtf8;
            std::u16string kWide;
            for (std::size_t i = 0; i < uiLength; ++i) {
                if (i == uiAt) {
                    kUtf8 += "\xC3\xA9";
                    kWide += u'\u00E9';
                } else {
                    kUtf8 += static_cast<char>('a' + i);
                    kWide += static_cast<char16_t>(u'a' + i);
                }
            }
            const auto uiBytes = static_cast<std::uint32_t>(kUtf8.size());
            BrVariant kFresh;
            kFresh.AssignUtf8AsWideText(1, 2, kUtf8.c_str(), uiBytes);
            kRefilled.AssignUtf8AsWideText(1, 2, kUtf8.c_str(), uiBytes);
            EXPECT_EQ(std::u16string(kFresh.GetWideText()), kWide) << kUtf8;
            EXPECT_EQ(std::u16string(kRefilled.GetWideText()), kWide) << kUtf8;
        }
    }
}

// The search ignores case and returns the earliest match in the order of insertion, or null when
// no name matches. Names longer than 127 characters are cut when the attribute is made.
TEST_F(VariantTest, AttributeListFindsTheFirstValueOfANameInAnyCase) {
    BrAttributeList kList(1, 2);
    BrAttribute kFirst("Name", u"first");
    BrAttribute kSecond("NAME", BrVariant(2ll));
    const std::string kLongName(140, 'n');
    BrAttribute kLong(kLongName.c_str(), BrVariant(3ll));
    kList.PushBack(&kFirst);
    kList.PushBack(&kSecond);
    kList.PushBack(&kLong);
    // "name" matches both "Name" and "NAME"; the text "first" shows that the one pushed first
    // wins.
    BrVariant* pkFound = BrAttributeList::Find(kList, "name");
    ASSERT_NE(pkFound, nullptr);
    EXPECT_EQ(std::u16string(pkFound->GetWideText()), u"first");
    EXPECT_EQ(BrAttributeList::Find(kList, "missing"), nullptr);
    EXPECT_EQ(std::strlen(kLong.GetName()), 127u);
    const std::string k127(127, 'x');
    // A name of exactly 127 characters is kept whole, which places the limit between 127 and 128.
    BrAttribute kExact(k127.c_str(), BrVariant(1ll));
    EXPECT_EQ(std::string(kExact.GetName()), k127);
}

// Setting a number directly must leave the variant in the same state as building a temporary and
// assigning it, whatever it held before. Each kind of earlier content is paired with each number,
// since leftovers from the old value are what the two ways could treat differently.
TEST_F(VariantTest, ANumberSetInPlaceIsTheValueAssignedFromAVariantMadeOfIt) {
    // Lambdas without captures convert to plain function pointers, so each row can pair the
    // in-place setter with the matching constructor. Negative zero, NaN and the integer limits are
    // values that a detour through another type could alter.
    const struct {
        const char* pcName;
        void (*pfnSet)(BrVariant&);
        BrVariant (*pfnMake)();
    } akNumbers[] = {
        {"float", [](BrVariant& k) { k.SetFloat(1.5f); }, [] { return BrVariant(1.5f); }},
        {"-0 float", [](BrVariant& k) { k.SetFloat(-0.0f); }, [] { return BrVariant(-0.0f); }},
        {"NaN float", [](BrVariant& k) { k.SetFloat(std::nanf("7")); }, [] { return BrVariant(std::nanf("7")); }},
        {"largest uint64", [](BrVariant& k) { k.SetUInt64(~0ull); }, [] { return BrVariant(~0ull); }},
        {"uint64 0", [](BrVariant& k) { k.SetUInt64(0); }, [] { return BrVariant(0ull); }},
        {"least int64", [](BrVariant& k) { k.SetInt64(INT64_MIN); }, [] { return BrVariant(static_cast<long long>(INT64_MIN)); }},
        {"int64 -1", [](BrVariant& k) { k.SetInt64(-1); }, [] { return BrVariant(-1ll); }},
        {"pointer", [](BrVariant& k) { k.SetPointer(reinterpret_cast<const void*>(0x1234)); },
         [] { return BrVariant(reinterpret_cast<const void*>(0x1234)); }},
        {"null pointer", [](BrVariant& k) { k.SetPointer(nullptr); }, [] { return BrVariant(static_cast<const void*>(nullptr)); }},
    };
    const struct {
        const char* pcName;
        void (*pfnHold)(BrVariant&);
    } akBefore[] = {
        {"empty", [](BrVariant&) {}},
        {"owned text", [](BrVariant& k) { k = BrVariant(1, 2, "owned narrow"); }},
        {"owned wide text", [](BrVariant& k) { k.AssignWideText(1, 2, u"owned wide", 10); }},
        {"borrowed text", [](BrVariant& k) { k = BrVariant::Borrowed(u"borrowed"); }},
        {"four floats", [](BrVariant& k) { k = BrVariant::Float4(1, 2, 3, 4); }},
        {"bool", [](BrVariant& k) { k = BrVariant(true); }},
        {"float", [](BrVariant& k) { k = BrVariant(-2.5f); }},
    };
    // Both variants of a pass are destroyed at its end, so after the loops the count must be back
    // at this number; a larger one would mean a block was not released.
    const std::uint32_t uiAllocations = m_kPool.GetAllocationCount();
    for (const auto& kBefore : akBefore) {
        for (const auto& kNumber : akNumbers) {
            SCOPED_TRACE(std::string(kNumber.pcName) + " over " + kBefore.pcName);
            BrVariant kSet;
            BrVariant kAssigned;
            // Each variant is prepared by its own call, so owned texts lie in separate blocks.
            kBefore.pfnHold(kSet);
            kBefore.pfnHold(kAssigned);
            kNumber.pfnSet(kSet);
            kAssigned.Assign(kNumber.pfnMake());
            EXPECT_EQ(kSet.GetType(), kAssigned.GetType());
            EXPECT_EQ(kSet.GetAllocator(), kAssigned.GetAllocator());
            // Compares addresses, not characters. The two earlier texts had different blocks, so a
            // pointer left behind in both variants would show up as a difference.
            EXPECT_EQ(kSet.GetText(), kAssigned.GetText());
            EXPECT_EQ(kSet.GetWideText(), kAssigned.GetWideText());
            float afSet[4], afAssigned[4];
            kSet.ToFloat4(afSet);
            kAssigned.ToFloat4(afAssigned);
            // Bytes are compared because a NaN would fail an ordinary float comparison and a
            // negative zero would pass as a positive one.
            EXPECT_EQ(std::memcmp(afSet, afAssigned, sizeof(afSet)), 0);
            // Different start values keep two conversions that write nothing from looking equal.
            std::uint64_t ullSet = 1, ullAssigned = 2;
            kSet.ToUInt64(ullSet);
            kAssigned.ToUInt64(ullAssigned);
            EXPECT_EQ(ullSet, ullAssigned);
            double dSet = 1, dAssigned = 2;
            kSet.ToDouble(dSet);
            kAssigned.ToDouble(dAssigned);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(dSet), std::bit_cast<std::uint64_t>(dAssigned));
            char acSet[64], acAssigned[64];
            kSet.ToText(acSet, sizeof(acSet));
            kAssigned.ToText(acAssigned, sizeof(acAssigned));
            EXPECT_STREQ(acSet, acAssigned);
        }
    }
    // Owned texts were given back either way.
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);
}

// ToString on a wide value must give what BrString::AssignWide gives for the same units, so the
// string's own narrowing is the reference and no narrow texts are spelled out here.
TEST_F(VariantTest, AWideTextReachesAStringAsTheStringNarrowsItItself) {
    // The lengths 62 to 65 step across 64 units, and a euro sign after 62 or 63 letters puts a
    // non-ASCII unit in the 63rd or 64th place. The 5000-unit text covers a long one.
    const std::u16string akTexts[] = {
        u"",
        u"Object name 12",
        std::u16string(62, u'a'),
        std::u16string(63, u'a'),
        std::u16string(64, u'a'),
        std::u16string(65, u'a'),
        u"\u20AC5",
        std::u16string(62, u'a') + u"\u20AC",
        std::u16string(63, u'a') + u"\u20AC",
        u"a\U0001F600b",
        u"caf\u00E9 \u4E2D",
        std::u16string(5000, u'b'),
    };
    for (const std::u16string& kText : akTexts) {
        SCOPED_TRACE(kText.size());
        BrString kExpected;
        kExpected.AssignWide(kText.c_str());
        BrString kString;
        BrVariant(1, 2, kText.c_str()).ToString(kString);
        EXPECT_STREQ(kString.GetText(), kExpected.GetText());
        // The stored length is checked as well, since comparing the characters alone would not
        // reveal a wrong count.
        EXPECT_EQ(kString.GetLength(), kExpected.GetLength());
    }
}

// The new name must replace the old one completely, whether it is shorter, longer, equal or
// different only in its last character. Lengths of 7, 8, 15 and 16 lie on both sides of a multiple
// of eight, and 126, 127 and 140 on both sides of the cut.
TEST_F(VariantTest, ARenamedAttributeHasTheNewNameCutToFitWhateverItHadBefore) {
    const std::string k140(140, 'n');
    const std::string k127(127, 'n');
    const std::string k126 = k127.substr(1);
    // As long as k127 and different only in the last character, so a comparison that stops one
    // short would take the two for equal.
    const std::string k126m = k126 + "m";
    const struct {
        std::string kBefore;
        // A view has no terminator of its own: string_view("abcdef", 3) is followed by a d, so
        // Rename has to go by the length. The views into k127 and the other strings stay valid
        // because those are declared before the table.
        std::string_view kAfter;
        std::string kExpected;
    } akCases[] = {
        {"abc", "abc", "abc"},
        {"abc", "ab", "ab"},
        {"ab", "abc", "abc"},
        {"abc", "abd", "abd"},
        {"abc", "", ""},
        {"", "a", "a"},
        {"", "", ""},
        {"abc", std::string_view("abcdef", 3), "abc"},
        {"abcdef", std::string_view("abcdef", 3), "abc"},
        {k140, k140, k127},
        {k140, k127, k127},
        {k127, k140, k127},
        {k126, k140, k127},
        {"abcdefg", "abcdefg", "abcdefg"},
        {"abcdefgh", "abcdefg", "abcdefg"},
        {"abcdefg", "abcdefgh", "abcdefgh"},
        {"abcdefgh", "abcdefgX", "abcdefgX"},
        {"abcdefghijklmnop", "abcdefghijklmno", "abcdefghijklmno"},
        {"abcdefghijklmno", "abcdefghijklmnoq", "abcdefghijklmnoq"},
        {"abcdefghijklmnoq", "abcdefghijklmnoQ", "abcdefghijklmnoQ"},
        {k127, k127, k127},
        {k127, k126m, k126m},
        {k126, k126, k126},
    };
    for (const auto& kCase : akCases) {
        SCOPED_TRACE(kCase.kBefore + " -> " + std::string(kCase.kAfter));
        // Named longer first, so the field holds other bytes past the name it has.
        BrAttribute kAttribute(std::string(127, 'z').c_str(), BrVariant(1ll));
        // Leaves the old name followed by its terminator and then remains of the z run, so a new
        // name that is not terminated properly would show them.
        kAttribute.Rename(kCase.kBefore);
        BrAttribute kPadded(std::string(127, 'z').c_str(), BrVariant(1ll));
        kPadded.Rename(kCase.kBefore);
        kAttribute.Rename(kCase.kAfter);
        EXPECT_EQ(std::string(kAttribute.GetName()), kCase.kExpected);
        // A name that fits, given with zeros to a multiple of eight bytes, gives the same.
        if (kCase.kAfter.size() < BrAttribute::kNameCapacity) {
            // Rounds up to a multiple of eight with at least one zero after the name: 7 gives 8, 8
            // gives 16 and an empty name gives 8.
            std::string kZeros((kCase.kAfter.size() + 8) & ~std::size_t(7), '\0');
            kZeros.replace(0, kCase.kAfter.size(), kCase.kAfter);
            // The length passed is that of the name alone, without the padding zeros.
            kPadded.RenameFromPadded(kZeros.data(), static_cast<std::uint32_t>(kCase.kAfter.size()));
            EXPECT_EQ(std::string(kPadded.GetName()), kCase.kExpected);
        }
    }
}

// A run of the attribute's own name (to trim it) overlaps the field it is written into.
TEST(BrAttribute, RenamesFromARunOfItsOwnName) {
    BrAttribute kAttribute("xx.Position", BrVariant(1ll));
    // The source covers bytes 3 to 10 of the field and the target bytes 0 to 7, so bytes 3 to 7
    // belong to both. The copy has to give the right result despite that overlap.
    kAttribute.Rename(std::string_view(kAttribute.GetName() + 3));
    EXPECT_STREQ(kAttribute.GetName(), "Position");
    // Takes three characters from the middle of "Position", so the new name must end by the view's
    // length and not at the old terminator.
    kAttribute.Rename(std::string_view(kAttribute.GetName() + 1, 3));
    EXPECT_STREQ(kAttribute.GetName(), "osi");
}

}  // namespace
