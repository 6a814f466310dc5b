# Writes a generated benchmark source of about `total` lines (awk -v total=N):
# modules of instructions, labels, data and calls of one macro, the shape of
# a large firmware. Used by bench.sh and by the profile-guided build.
BEGIN {
    n = 0; m = 0
    while (n < total) {
        m++
        printf "        NAME    MOD%d\n", m
        if (m == 1) {
            print "        MACRO   #PAIR"
            print "        MOV     %\\0,R\\1"
            print "        ADD     R\\1,A"
            print "        ENDMAC"
            n += 4
        }
        print  "        RSEG    CODE"
        for (i = 0; i < 200; i++) {
            printf "L%d      LDA     @T%d(B)\n", i, i
            printf "        DJNZ    R5,L%d\n", i
            print  "        #PAIR   12,3"
            printf "        CMP     %%%d,R%d\n", i % 256, i % 100
            printf "        JNE     L%d\n", i
        }
        print "        RSEG    DATA"
        for (i = 0; i < 200; i++) printf "T%d      DATA    L%d,%d,0FFFFH\n", i, i, i
        print "        ENDMOD"
        n += 1205
    }
    print "        NAME    LAST"
    print "        END"
}
