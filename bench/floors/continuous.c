/* The floor of a list printed on continuous stock: CP437 text (from iconv) on standard input,
 * a header line and then rows of four fields split at the delimiter (argv[1]); each row
 * becomes four CRLF lines and two empty ones, as the printer gets them. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    char delimiter = argc > 1 ? argv[1][0] : ',';
    char* line = NULL;
    size_t capacity = 0;
    ssize_t length;
    int header = 1;
    static char out[1 << 16];
    setvbuf(stdout, out, _IOFBF, sizeof out);
    while ((length = getline(&line, &capacity, stdin)) > 0) {
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        if (header) {
            header = 0;
            continue;
        }
        char* field = line;
        for (int i = 0; i < 4; ++i) {
            char* end = field ? memchr(field, delimiter, (size_t)(line + length - field)) : NULL;
            size_t size = field ? (size_t)((end ? end : line + length) - field) : 0;
            fwrite(field ? field : "", 1, size, stdout);
            fputs("\r\n", stdout);
            field = end ? end + 1 : NULL;
        }
        fputs("\r\n\r\n", stdout);
    }
    free(line);
    return ferror(stdout) ? 1 : 0;
}
