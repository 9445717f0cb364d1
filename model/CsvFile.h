#pragma once

// An organisation in one CSV file, as spreadsheets write it: a header row naming the columns, then one unit
// per row. The columns are id, parent, name, head, staff, budget, expenses, income, loss, description and
// achievements, in any order and any case; only id and parent are required. Fields may be quoted, with
// separators, doubled quotes and line breaks inside the quotes; the separator is a comma, or a semicolon
// when the header row has semicolons and no comma outside quotes; a UTF-8 byte-order mark is skipped.
// Identifiers and parents are read as in nodes.txt, the other numbers as in nodesD.txt, and texts are taken
// as written. The first bad row stops the reading; the rows before it stay in use.

#include "model/ReadingText.h"
#include "model/UnitTree.h"

#include <string>

// Reads up to `entries` rows of the CSV file: row k (counting from 0) gives record k its identifier and
// parent, and its unit record goes to unitRecords when the header names any column beyond id and parent.
// Points the first `entries` entries of unitTable at records, in record order. Returns the number of rows
// stored. When the file holds more rows, `listed` gets how many it lists, counted to its end, to a line that
// would stop the reading or to one more than LARGEST_UNIT_CAPACITY; otherwise it is left as it is.
int loadCsv(const std::string& fileName, int entries, Node** unitTable, Node* records,
            UnitRecords& unitRecords, LoadMessages* messages = nullptr, int64_t* listed = nullptr);
