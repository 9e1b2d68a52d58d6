; CRC-loop CP/M workload of the kind CPU exercisers run: a bitwise CRC-32 (reflected,
; polynomial EDB88320H) over a 1 KB buffer, again and again. Long runs of shifts, rotates
; through carry, XORs, DJNZ and indexed loads, few calls and memory writes.
; The word at 0103H holds the number of passes over the buffer (patched by the benchmark).
; Prints the CRC after the last pass.

bdos    equ     5

        org     100h
        jp      start
rounds: dw      8

start:  ld      sp,(6)
        ld      hl,buf
        ld      bc,1024
        ld      a,5
fill:   ld      (hl),a
        add     a,29
        rlca
        inc     hl
        dec     bc
        ld      e,a
        ld      a,b
        or      c
        ld      a,e
        jr      nz,fill
        ld      hl,(rounds)
        ld      (left),hl
        ld      hl,0FFFFh       ; the CRC in H L D E, H the high byte
        ld      d,h
        ld      e,l
loop:   call    crcbuf
        push    hl
        ld      hl,(left)
        dec     hl
        ld      (left),hl
        ld      a,h
        or      l
        pop     hl
        jr      nz,loop
        ld      (crc),de
        ld      (crc+2),hl
        ld      de,crcmsg
        ld      c,9
        call    bdos
        ld      a,(crc+3)
        call    phex
        ld      a,(crc+2)
        call    phex
        ld      a,(crc+1)
        call    phex
        ld      a,(crc)
        call    phex
        ld      de,crlf
        ld      c,9
        call    bdos
        jp      0

crcbuf: ld      ix,buf
        ld      bc,1024
cbyte:  ld      a,(ix+0)
        xor     e
        ld      e,a
        push    bc
        ld      b,8
cbit:   srl     h
        rr      l
        rr      d
        rr      e
        jr      nc,cnext
        ld      a,h
        xor     0EDh
        ld      h,a
        ld      a,l
        xor     0B8h
        ld      l,a
        ld      a,d
        xor     83h
        ld      d,a
        ld      a,e
        xor     20h
        ld      e,a
cnext:  djnz    cbit
        pop     bc
        inc     ix
        dec     bc
        ld      a,b
        or      c
        jr      nz,cbyte
        ret

        include phex.inc

crcmsg: db      'CRC32 $'
crlf:   db      13,10,'$'
left:   dw      0
crc:    ds      4
buf:    ds      1024
