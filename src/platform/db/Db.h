#pragma once

// The data layer in one include.
#include "Database.h"
#include "DbError.h"
#include "Query.h"
#include "Script.h"
#include "SqlText.h"
#include "StoredProc.h"
#include "Transaction.h"
