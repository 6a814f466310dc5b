// The listing-control directives: the nine counters switched by "+" and "-",
// titles and subtitles, PAGE, PAGSIZ and LSTXRF.
#include "assembler.h"
#include "directives/dispatch.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "listing/listing.h"
#include "scanner/scanner.h"

namespace tms7 {

namespace {

constexpr int TITLE_LIMIT = 255;

// The counter a listing-control statement drives, or nullptr for any other class.
std::int16_t* control_counter(PassState& ps, std::uint8_t statement_class) {
    switch (statement_class) {
    case KC_LSTCOD: return &ps.lstcod;
    case KC_LSTOUT: return &ps.lstout;
    case KC_LSTCND: return &ps.lstcnd;
    case KC_LSTFOR: return &ps.lstfor;
    case KC_LSTWID: return &ps.lstwid;
    case KC_LSTMAC: return &ps.lstmac;
    case KC_LSTEXP: return &ps.lstexp;
    case KC_LSTPAG: return &ps.lstpag;
    case KC_LOCSYM: return &ps.locsym;
    default: return nullptr;
    }
}

void add_to_counter(std::int16_t& counter, int delta) {
    counter = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(counter) + delta));
}

// The string token, blank-padded to the whole title buffer.
void set_title_text(const TokenState& t, std::array<std::uint8_t, 256>& text) {
    text.fill(' ');
    int length = t.string_length < TITLE_LIMIT ? t.string_length : TITLE_LIMIT;
    for (int i = 1; i <= length; ++i) text[i] = t.string_value[i];
}

}  // namespace

void listing_counter_directive(Assembler& as) {
    DriverState& d = as.driver;
    int delta = 0;
    if (as.token.token_class == TK_PLUS) {
        delta = 1;
    } else if (as.token.token_class == TK_MINUS) {
        delta = -1;
    } else {
        report_error(as, 0, ERR_SYNTAX);
    }
    next_token(as);
    if (!d.assembling) return;
    std::int16_t* counter = control_counter(as.pass(), d.statement_class);
    if (counter) add_to_counter(*counter, delta);
    switch (d.statement_class) {
    case KC_LSTEXP: case KC_LSTOUT: case KC_LSTMAC:
        as.listing.list_this_line = false;
        break;
    default:
        break;
    }
}

void title_directive(Assembler& as) {
    DriverState& d = as.driver;
    if (as.token.token_class != TK_STRING) {
        report_error(as, 0, ERR_SYNTAX);
        return;
    }
    if (d.pass_index == 1 && d.assembling) {
        std::uint8_t statement = d.statement_class;
        bool sub = statement == KC_STITL || statement == KC_PSTITL;
        set_title_text(as.token, sub ? as.listing.subtitle : as.listing.title);
        if (statement == KC_PTITL || statement == KC_PSTITL) {
            list_new_page(as);
            as.listing.list_this_line = false;
        }
    }
    next_token(as);
}

void page_directive(Assembler& as) {
    if (as.driver.pass_index != 1 || !as.driver.assembling) return;
    list_new_page(as);
    as.listing.list_this_line = false;
}

void pagsiz_directive(Assembler& as) {
    if (!as.driver.assembling) return;
    add_to_counter(as.pass().lstpag, 1);
    int length = absolute_value_in_range(as, as.expr.expr_top, 10, 150);
    as.listing.page_length = static_cast<std::int16_t>(length);
}

void lstxrf_directive(Assembler& as) {
    if (as.driver.assembling) as.listing.xref_enabled = true;
}

}  // namespace tms7
