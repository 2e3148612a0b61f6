#pragma once

// The windows' texts are laid out and their pictures compared in the free
// faces that stand in for the faces the layouts name. Without them every text
// test fails on some pixel far from the cause; with this precondition a test
// program fails once, naming the package that is missing.

// Adds the precondition to this test program's global set-up. Needs the
// application object, which the tests' main makes before the tests run.
void AddFontPrecondition();
