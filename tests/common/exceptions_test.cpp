/*
 * Checks the German messages for exception codes, the constructors of EJov and the shared last
 * error text. The message tests split the codes into those with a text of their own and those that
 * get the general text with the number in it. The last test has several threads write the shared
 * text at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/ucExceptions.h"
#include "common/ucExceptionsText.h"

using namespace jov::common;

TEST(ExceptionText, TableAndDefault) {
    struct Row { std::int32_t code; std::string text; };
    // Codes 3 and 21 share one text. The rows from 0 on have no entry and get the general text,
    // which ends with a line break; negative codes keep their sign, down to the smallest 32-bit
    // value.
    const Row rows[] = {
        {2, "Kann seriellen Port nicht öffnen !"},
        {3, "Abbruch durch Anwender"},
        {21, "Abbruch durch Anwender"},
        {7, "Record ist aktiv !\n\rBitte zuerst den Record beenden."},
        {31, "Falsches Password !\n\rBitte versuchen Sie es erneut."},
        {42, "Der angeschlossene JOV besitzt eine andere Serienummer !\n\rBitte lesen Sie den JOV neu ein !"},
        {1001, "Die Datei ist beschädigt oder unvollständig !"},
        {0, "Es ist die Exception 0 aufgetreten !\n\r"},
        {1, "Es ist die Exception 1 aufgetreten !\n\r"},
        {106, "Es ist die Exception 106 aufgetreten !\n\r"},
        {1000, "Es ist die Exception 1000 aufgetreten !\n\r"},
        {-5, "Es ist die Exception -5 aufgetreten !\n\r"},
        {INT32_MIN, "Es ist die Exception -2147483648 aufgetreten !\n\r"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(GetExceptionText(row.code), row.text);
    }
}

TEST(ExceptionText, EveryListedCodeHasItsOwnText) {
    for (std::int32_t code : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 21, 22, 30, 31, 32, 41, 42, 43}) {
        SCOPED_TRACE(code);
        // Shows only that the general text is not used; two codes may still have the same message.
        EXPECT_EQ(GetExceptionText(code).find("Es ist die Exception"), std::string::npos);
    }
}

TEST(EJov, Constructors) {
    const EJov plain("Length SourcePacket wrong");
    // Without a code, iException is 0.
    EXPECT_EQ(plain.iException, 0);
    EXPECT_STREQ(plain.what(), "Length SourcePacket wrong");
    const EJov codeOnly(3);
    EXPECT_EQ(codeOnly.iException, 3);
    EXPECT_STREQ(codeOnly.what(), "");
    const EJov withText(5, "ReadFile");
    EXPECT_EQ(withText.iException, 5);
    EXPECT_STREQ(withText.what(), "ReadFile");
    // A number as second argument becomes the text in decimal.
    const EJov withNumber(7, 42);
    EXPECT_EQ(withNumber.iException, 7);
    EXPECT_STREQ(withNumber.what(), "42");
    EXPECT_STREQ(EJov(7, -42).what(), "-42");
}

TEST(LastErrorText, ConcurrentWritersLeaveOneWholeText) {
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([i] {
            // Each thread writes 100 copies of its own letter, so a mixture of two writes would
            // show as differing letters.
            for (int n = 0; n < 500; ++n) SetLastErrorText(std::string(100, static_cast<char>('a' + i)));
        });
    }
    for (auto& writer : writers) writer.join();
    const std::string last = GetLastErrorText();
    ASSERT_EQ(last.size(), 100u);
    // Which thread writes last is open, so the text is compared with its own first letter. The
    // size check above makes sure there is one.
    EXPECT_EQ(last, std::string(100, last[0]));
}
