// The command line's runs on either stock end with their closing lines in the outcome, for the
// caller to put on standard error, and say nothing on err themselves.
#include "printing/labelrun.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pages/render.h"
#include "platform/text/shellquote.h"
#include "tests/printtest.h"
#include "tests/support/tempdir.h"

namespace {

// Each stock goes through the same calls: MakeRun, Measure if the run asks for it, Open with the
// number of labels, Add once per label, then Finish, whose outcome is compared with the words in
// the table.
TEST(CommandRun, ClosingLinesComeBackInTheOutcome) {
    struct Case {
        const char* stock;
        const char* said;  // what follows "vantorel: " before the file's name
    };
    const Case cases[] = {
        {"continuous", "1 label written to "},
        {"sheet:\"Avery L7160\"", "1 label on 1 page written to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock);
        const pages::PageStock stock = pages::ParseStock(c.stock).Value();
        // Sheet stock needs page support. GTEST_SKIP leaves the whole test, but continuous stock
        // stands first in the table and has been checked by then.
        if (stock.kind != pages::PageStock::Kind::Continuous && !pages::HavePageSupport())
            GTEST_SKIP() << pages::kNoPageSupport;
        TempDir dir;
        const std::string file = (dir / "out.prn").string();
        PrinterFile printer;
        dos::Files files;
        printing::PortStocks stocks;
        stocks.stocks[prn::Port::Lpt1] = stock;
        printing::PageSetup page;
        if (stock.kind != pages::PageStock::Kind::Continuous)
            page.sheet = printing::TemplateOf(stock, "").Value();
        page.format = pages::Format::Pdf;
        std::ostringstream out, err;
        const printing::PrintSetup setup{
            printer.Ports(),
            prn::Port::Lpt1,
            printing::Across::One,
            stocks,
            files,
            printing::CommandSetup{file, 0, false, false, out, err, page, {}}};
        const auto run = printing::MakeRun(setup);
        const printing::PrintJob job{{"Ann Lee", "1 Main St", "Leeds", ""}};
        // Measuring comes before Open, and is given the same job that is added afterwards.
        if (run->Measures()) run->Measure(job);
        ASSERT_TRUE(run->Open(1));
        ASSERT_TRUE(run->Add(job));
        const printing::RunOutcome outcome = run->Finish();
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(err.str(), "");
        // The path goes through the same quoting as the message, so the comparison holds whatever
        // the temporary folder is called.
        EXPECT_EQ(outcome.words,
                  std::string("vantorel: ") + c.said + platform::Quoted(file) + "\n");
        // The words alone would not prove that the label reached the file.
        EXPECT_FALSE(dir.Read("out.prn").empty());
    }
}

}  // namespace
