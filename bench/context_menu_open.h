#pragma once

// The right-click half of bench/context_menu_bench: prints its figures; 0 when it could measure.
int RunRightClickHalf();
