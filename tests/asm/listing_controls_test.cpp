// The listing-control directives: counters, titles, PAGE, PAGSIZ and LSTXRF.
#include <gtest/gtest.h>

#include <string>

#include "keywords/keywords.h"
#include "listing/listing.h"
#include "support/line_fixture.h"

using tms7::testing::LineFixture;

namespace {

// Gives a directive handler an in-memory list file and both listing flags on, so that a test can
// see what was printed and whether the directive hid its own line. The pass index counts from 0: 0
// is pass 1 and 1 is pass 2.
struct ControlFixture : LineFixture {
    explicit ControlFixture(int pass_index) : LineFixture(pass_index) {
        int error = 0;
        as.source.list_file.output = mem.create_output("T.LST", error);
        as.listing.listing_enabled = true;
        // Must start true, since the tests detect a hidden line by finding this flag cleared.
        as.listing.list_this_line = true;
    }
    // The operand field of a directive of `statement_class`, as dispatch sees it.
    void operand(std::uint8_t statement_class, const std::string& text) {
        // The directive word is left out of the text, so the handler starts with the sign or
        // string as its current token.
        set_line(text);
        // Handlers shared by several directives can tell them apart by this value alone.
        as.driver.statement_class = statement_class;
    }
    const std::string& listing() { return mem.files["T.LST"]; }
};

// Ties a directive's class to the counter it moves, as a pointer to member, so that one loop can
// check the whole group on either pass's state.
struct CounterCase {
    std::uint8_t statement_class;
    std::int16_t tms7::PassState::*counter;
    // True where the directive clears list_this_line, whichever sign it is given.
    bool hides_own_line;
};

constexpr CounterCase counter_cases[] = {
    {tms7::KC_LSTCOD, &tms7::PassState::lstcod, false}, {tms7::KC_LSTOUT, &tms7::PassState::lstout, true},
    {tms7::KC_LSTCND, &tms7::PassState::lstcnd, false}, {tms7::KC_LSTFOR, &tms7::PassState::lstfor, false},
    {tms7::KC_LSTWID, &tms7::PassState::lstwid, false}, {tms7::KC_LSTMAC, &tms7::PassState::lstmac, true},
    {tms7::KC_LSTEXP, &tms7::PassState::lstexp, true},  {tms7::KC_LSTPAG, &tms7::PassState::lstpag, false},
    {tms7::KC_LOCSYM, &tms7::PassState::locsym, false},
};

TEST(ListingControls, PlusAndMinusMoveTheirOwnCounterInEitherPass) {
    for (int pass : {0, 1}) {
        for (const CounterCase& c : counter_cases) {
            ControlFixture f(pass);
            // A copy, because the handler changes the pass state in place.
            tms7::PassState before = f.as.pass();
            f.operand(c.statement_class, "+");
            tms7::listing_counter_directive(f.as);
            // Compared with the starting value, not with a constant, because the counters start
            // differently: lstout at 1, lstpag at 0.
            EXPECT_EQ(f.as.pass().*c.counter, before.*c.counter + 1) << int(c.statement_class);
            EXPECT_EQ(f.as.listing.list_this_line, !c.hides_own_line) << int(c.statement_class);
            EXPECT_EQ(f.as.token.token_class, tms7::TK_EOL);  // the sign was consumed
            // Two minus signs after one plus end one below the start. For lstpag that is 0, 1, 0,
            // -1, so a counter does not stop at zero.
            f.operand(c.statement_class, "-");
            tms7::listing_counter_directive(f.as);
            f.operand(c.statement_class, "-");
            tms7::listing_counter_directive(f.as);
            EXPECT_EQ(f.as.pass().*c.counter, before.*c.counter - 1) << int(c.statement_class);
            // Only the running pass's counters change.
            const tms7::PassState& other = f.as.driver.pass_states[1 - pass];
            // The starting value was read from the running pass; it serves for the other one too
            // because both passes begin with equal counters.
            EXPECT_EQ(other.*c.counter, before.*c.counter);
        }
    }
}

TEST(ListingControls, CounterWrapsWithin16Bits) {
    ControlFixture f(1);
    f.as.pass().lstcod = 32767;
    f.operand(tms7::KC_LSTCOD, "+");
    tms7::listing_counter_directive(f.as);
    // One step past the largest value lands on the smallest, so a counter that was on by being
    // positive is then off.
    EXPECT_EQ(f.as.pass().lstcod, -32768);
}

TEST(ListingControls, MissingSignIsASyntaxErrorInPass1) {
    ControlFixture f(0);
    f.operand(tms7::KC_LSTOUT, "X");
    tms7::listing_counter_directive(f.as);
    // Still the starting value: an operand that is neither sign reports the error and leaves the
    // counter alone.
    EXPECT_EQ(f.as.pass().lstout, 1);
    EXPECT_EQ(f.as.driver.module_error_count, 1);
    EXPECT_NE(f.listing().find("Syntax error"), std::string::npos);
}

TEST(ListingControls, NothingChangesWhileNotAssembling) {
    ControlFixture f(1);
    f.as.driver.assembling = false;
    f.operand(tms7::KC_LSTEXP, "-");
    tms7::listing_counter_directive(f.as);
    EXPECT_EQ(f.as.pass().lstexp, 1);
    // With assembling on, LSTEXP would have hidden this line, so the skip covers the listing flag
    // as well as the counter.
    EXPECT_TRUE(f.as.listing.list_this_line);
    f.operand(tms7::KC_TITL, "'T'");
    tms7::title_directive(f.as);
    // Element 1 holds the first character of a title, which would be T had the string been stored.
    EXPECT_EQ(f.as.listing.title[1], ' ');
    tms7::lstxrf_directive(f.as);
    EXPECT_FALSE(f.as.listing.xref_enabled);
    // No expression was pushed for this call. Outside a skipped block the directive would set
    // lstpag to 1 even for a bad operand.
    tms7::pagsiz_directive(f.as);
    EXPECT_EQ(f.as.pass().lstpag, 0);
}

// Both ends are included, so 1 to 16 gives 16 characters; the title buffers are used from element
// 1.
std::string text_of(const std::array<std::uint8_t, 256>& buffer, int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += static_cast<char>(buffer[i]);
    return text;
}

TEST(ListingControls, TitlesAreSetInPass2Only) {
    struct Case { std::uint8_t statement_class; bool subtitle; bool new_page; };
    // The four directives are the combinations of two choices: title or subtitle, and with or
    // without a page start.
    const Case cases[] = {
        {tms7::KC_TITL, false, false}, {tms7::KC_PTITL, false, true},
        {tms7::KC_STITL, true, false}, {tms7::KC_PSTITL, true, true},
    };
    for (const Case& c : cases) {
        ControlFixture first(0);
        first.operand(c.statement_class, "'Motor control'");
        tms7::title_directive(first.as);
        // Pass 1 must leave both buffers blank, whichever of the two the directive is meant for.
        EXPECT_EQ(text_of(first.as.listing.title, 1, 5), "     ");
        EXPECT_EQ(text_of(first.as.listing.subtitle, 1, 5), "     ");

        ControlFixture second(1);
        second.operand(c.statement_class, "'Motor control'");
        tms7::title_directive(second.as);
        const auto& changed = c.subtitle ? second.as.listing.subtitle : second.as.listing.title;
        // The string has 13 characters, so the last three compared are padding; the check on
        // element 255 shows that the padding reaches the end of the buffer.
        EXPECT_EQ(text_of(changed, 1, 16), "Motor control   ");
        EXPECT_EQ(changed[255], ' ');
        // The forms that start a page hide their own line, while the plain forms are listed.
        EXPECT_EQ(second.as.listing.list_this_line, !c.new_page);
        EXPECT_EQ(second.as.token.token_class, tms7::TK_EOL);
    }
}

TEST(ListingControls, PtitlStartsAPageThatShowsTheNewTitle) {
    ControlFixture f(1);
    // Paging is off while lstpag is 0, and no page header would then be printed.
    f.as.pass().lstpag = 1;
    f.operand(tms7::KC_PTITL, "'X'");
    tms7::title_directive(f.as);
    // The title follows the form feed directly, so it must be stored before the page starts; the
    // other order would print the previous title.
    EXPECT_EQ(f.listing().substr(0, 2), "\fX");
    EXPECT_NE(f.listing().find("Page   1\n"), std::string::npos);
    EXPECT_FALSE(f.as.listing.list_this_line);
}

TEST(ListingControls, TitleWithoutStringIsASyntaxError) {
    // Titles are stored in pass 2, but the operand is already checked in pass 1.
    ControlFixture f(0);
    f.operand(tms7::KC_PTITL, "X");
    tms7::title_directive(f.as);
    EXPECT_EQ(f.as.driver.module_error_count, 1);
    EXPECT_EQ(f.as.token.token_class, tms7::TK_NAME);  // not consumed
}

TEST(ListingControls, PageWithPagingOffPrintsNothingAndIsNotListed) {
    ControlFixture f(1);
    tms7::page_directive(f.as);
    EXPECT_EQ(f.listing(), "");
    // PAGE hides its line even when it has no page to start.
    EXPECT_FALSE(f.as.listing.list_this_line);

    ControlFixture paged(1);
    paged.as.pass().lstpag = 1;
    tms7::page_directive(paged.as);
    EXPECT_EQ(paged.listing().substr(0, 1), "\f");
}

TEST(ListingControls, PagsizSwitchesPagingOnAndSetsTheLength) {
    struct Case { std::uint32_t value; std::uint8_t reloc; int length; int errors; };
    // The accepted range is 10 to 150 with both ends included, and the value must be absolute: a
    // relocatable 20 is refused although it is in range. Each refused case counts one error and
    // ends with a length of 10.
    const Case cases[] = {
        {20, tms7::RK_ABSOLUTE, 20, 0},  {10, tms7::RK_ABSOLUTE, 10, 0}, {150, tms7::RK_ABSOLUTE, 150, 0},
        {5, tms7::RK_ABSOLUTE, 10, 1},   {151, tms7::RK_ABSOLUTE, 10, 1}, {20, tms7::RK_RELOCATABLE, 10, 1},
    };
    for (const Case& c : cases) {
        ControlFixture f(1);
        // The directive takes its operand from the expression stack, not from the line. Entries
        // start at 1, so a top of 1 means one value.
        f.as.expr.expr_top = 1;
        f.as.expr.expr_stack[1] = tms7::ExprEntry{c.value, c.reloc, 0, true};
        tms7::pagsiz_directive(f.as);
        // Paging comes on in the error cases too.
        EXPECT_EQ(f.as.pass().lstpag, 1) << c.value;
        EXPECT_EQ(f.as.listing.page_length, c.length) << c.value;
        EXPECT_EQ(f.as.driver.module_error_count, c.errors) << c.value;
    }
}

TEST(ListingControls, LstxrfTurnsCrossReferenceOn) {
    // Pass 1 is enough to switch it on.
    ControlFixture f(0);
    tms7::lstxrf_directive(f.as);
    EXPECT_TRUE(f.as.listing.xref_enabled);
}

}  // namespace
