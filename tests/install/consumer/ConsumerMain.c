/* Consumer of the installed tree: runs the README's Kernal example
   (ReadCharAndLine, compiled from the README itself) on an 8-bit PGM page.
   With --leave-started it then starts the three line plug-ins and exits
   without freeing them: the library must end them quietly.

     kernal_consumer KERNEL_DIR PAGE.pgm CL CT CR CB LL LT LR LB [--leave-started] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Kernal.h"

int ReadCharAndLine(const char* kernelDir, unsigned char** rows, int width, int height, RECT charBox,
                    RECT lineBox);

static unsigned char* ReadPgm(const char* path, int* width, int* height) {
    FILE* f = fopen(path, "rb");
    unsigned char* pixels = NULL;
    int maxval = 0;
    if (!f) return NULL;
    if (fscanf(f, "P5 %d %d %d", width, height, &maxval) == 3 && maxval == 255 && *width > 0 && *height > 0 &&
        fgetc(f) != EOF) {
        const size_t size = (size_t)*width * (size_t)*height;
        pixels = malloc(size);
        if (pixels && fread(pixels, 1, size, f) != size) {
            free(pixels);
            pixels = NULL;
        }
    }
    fclose(f);
    return pixels;
}

int main(int argc, char** argv) {
    unsigned char* pixels;
    unsigned char** rows;
    int width = 0, height = 0, y, rc;
    RECT charBox, lineBox;

    if (argc != 11 && argc != 12) {
        fprintf(stderr, "usage: %s KERNEL_DIR PAGE.pgm CL CT CR CB LL LT LR LB [--leave-started]\n", argv[0]);
        return 2;
    }
    pixels = ReadPgm(argv[2], &width, &height);
    if (!pixels) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    rows = malloc((size_t)height * sizeof *rows);
    if (!rows) return 2;
    for (y = 0; y < height; ++y) rows[y] = pixels + (size_t)y * (size_t)width;
    charBox.left = atoi(argv[3]);
    charBox.top = atoi(argv[4]);
    charBox.right = atoi(argv[5]);
    charBox.bottom = atoi(argv[6]);
    lineBox.left = atoi(argv[7]);
    lineBox.top = atoi(argv[8]);
    lineBox.right = atoi(argv[9]);
    lineBox.bottom = atoi(argv[10]);

    rc = ReadCharAndLine(argv[1], rows, width, height, charBox, lineBox);
    free(rows);
    free(pixels);
    if (rc != 0) {
        fprintf(stderr, "ReadCharAndLine: %d\n", rc);
        return 1;
    }
    if (argc == 12 && strcmp(argv[11], "--leave-started") == 0) {
        if (KernalInit(KERNAL_LINE, 1, argv[1]) != 0 ||
            DLKernalInit(KERNAL_DL, 0, 1, 0, 0, 0, 0, argv[1], "eng") != 0 ||
            DLKernalInit(KERNAL_ARA, 1, 0, 0, 0, 0, 0, argv[1], "") != 0) {
            fprintf(stderr, "a line plug-in did not start\n");
            return 1;
        }
        printf("left started\n");
    }
    return 0;
}
