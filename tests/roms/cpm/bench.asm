; CPU-heavy CP/M workload: arithmetic, block moves and calls in a loop.
; The word at 0103H holds the number of rounds (patched by the benchmark).
; Prints the checksum of the last round and PASS when it is the expected one.

bdos    equ     5

        org     100h
        jp      start
rounds: dw      20

start:  ld      sp,(6)
        ld      hl,(rounds)
        ld      (left),hl
loop:   call    round
        ld      hl,(left)
        dec     hl
        ld      (left),hl
        ld      a,h
        or      l
        jr      nz,loop
        ld      de,summsg
        ld      c,9
        call    bdos
        ld      a,(sum+1)
        call    phex
        ld      a,(sum)
        call    phex
        ld      hl,(sum)
        ld      de,(expsum)
        or      a
        sbc     hl,de
        ld      de,failmsg
        jr      nz,done
        ld      de,passmsg
done:   ld      c,9
        call    bdos
        jp      0

        include phex.inc

; One round: fill a buffer, copy it forwards and backwards, sum it up with
; 8- and 16-bit arithmetic through calls, and a recursive Fibonacci number.
round:  ld      hl,buf1
        ld      bc,1024
        ld      a,(left)
fill:   ld      (hl),a
        add     a,37
        xor     c
        inc     hl
        dec     bc
        ld      e,a
        ld      a,b
        or      c
        ld      a,e
        jr      nz,fill
        ld      hl,buf1
        ld      de,buf2
        ld      bc,1024
        ldir
        ld      hl,buf2+1023
        ld      de,buf1+1023
        ld      bc,1024
        lddr
        ld      hl,0
        ld      (sum),hl
        ld      ix,buf1
        ld      b,0
sumlp:  call    addbyte
        inc     ix
        call    addbyte
        inc     ix
        call    addbyte
        inc     ix
        call    addbyte
        inc     ix
        djnz    sumlp
        ld      hl,11
        call    fib
        ld      de,(sum)
        add     hl,de
        ld      (sum),hl
        ret

addbyte:
        ld      a,(ix+0)
        ld      e,a
        ld      d,0
        ld      hl,(sum)
        add     hl,de
        rlc     h
        ld      a,l
        sub     d
        sbc     a,e
        ld      l,a
        ld      (sum),hl
        ret

        include fib.inc

expsum: dw      0059h
summsg: db      'sum $'
passmsg:
        db      13,10,'PASS',13,10,'$'
failmsg:
        db      13,10,'FAIL',13,10,'$'

left:   dw      0
sum:    dw      0
buf1:   ds      1024
buf2:   ds      1024
