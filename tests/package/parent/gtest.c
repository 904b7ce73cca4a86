/* SPDX-License-Identifier: Apache-2.0 */
/* The parent's own library, named as GoogleTest's is. */
int parent_gtest_value(void) { return 42; }
