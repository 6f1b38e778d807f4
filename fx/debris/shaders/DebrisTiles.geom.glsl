#version 410 core
// The final picture is drawn tile by tile, every pixel once. A tile gathers the living
// pieces that draw over it and those whose floor shadow reaches it, in two 96-bit sets.
// The rendering (one point per tile) draws the tiles where either set has a piece,
// carrying the sets. The copy of the effect's picture (built with EMPTY_TILES, one point
// per row of tiles) draws the other tiles, each run of them along the row as one quad.
layout( points ) in;
#ifdef EMPTY_TILES
layout( triangle_strip, max_vertices = 128 ) out;  // at most every other tile of 64
#else
layout( triangle_strip, max_vertices = 4 ) out;
#endif

// The piece table, row after row of 96 pieces.
layout( std140 ) uniform PieceTable
{
	vec4 table[9 * 96];
};
uniform ivec2 tiles;  // columns, rows
uniform float aspect;

flat in int tile[];  // the tile, or with EMPTY_TILES the row of tiles
out vec2 uv;
#ifndef EMPTY_TILES
flat out uvec3 pieces;
flat out uvec3 shadows;
#endif

const int PIECES = 96;
const int ROW_SHADOW = 1, ROW_BOX = 8;
// The floor shadow's fall-off, exp(-d^2 / (2 sigma^2)), is below 1e-7 beyond six sigma.
const float SHADOW_SIGMAS = 6.0;

// The pieces whose drawing (0) or floor shadow (1) can reach the tile from lo to hi.
void gather( vec2 lo, vec2 hi, out uvec3 reached, out uvec3 shadowed )
{
	reached = uvec3( 0u );
	shadowed = uvec3( 0u );
	for( int i = 0; i < PIECES; ++i )
	{
		vec4 box = table[ROW_BOX * PIECES + i];  // where it draws, aspect space
		vec2 reachLo = vec2( box.x / aspect, box.y );
		vec2 reachHi = vec2( box.z / aspect, box.w );
		if( all( lessThanEqual( reachLo, hi ) ) && all( greaterThanEqual( reachHi, lo ) ) )
			reached[i / 32] |= 1u << uint( i % 32 );
		if( lo.y < 0.08 )
		{
			vec4 shadow = table[ROW_SHADOW * PIECES + i];  // x, 2 size^2, strength, height
			float sigma = sqrt( shadow.y * 0.5 );
			if( shadow.w < 0.2 && ( shadow.x - SHADOW_SIGMAS * sigma ) / aspect <= hi.x
			    && ( shadow.x + SHADOW_SIGMAS * sigma ) / aspect >= lo.x )
				shadowed[i / 32] |= 1u << uint( i % 32 );
		}
	}
}

bool isEmpty( uvec3 set )
{
	return all( equal( set, uvec3( 0u ) ) );
}

void emitQuad( vec2 lo, vec2 hi, uvec3 reached, uvec3 shadowed )
{
	for( int corner = 0; corner < 4; ++corner )
	{
#ifndef EMPTY_TILES
		pieces = reached;
		shadows = shadowed;
#endif
		uv = vec2( corner % 2 == 0 ? lo.x : hi.x, corner < 2 ? lo.y : hi.y );
		gl_Position = vec4( uv * 2.0 - 1.0, 0.0, 1.0 );
		EmitVertex();
	}
	EndPrimitive();
}

void main()
{
	vec2 size = 1.0 / vec2( tiles );
#ifdef EMPTY_TILES
	float y = float( tile[0] );
	int runStart = -1;
	for( int column = 0; column <= tiles.x; ++column )
	{
		bool empty = false;
		if( column < tiles.x )
		{
			uvec3 reached, shadowed;
			gather( vec2( float( column ), y ) * size, vec2( float( column ) + 1.0, y + 1.0 ) * size, reached, shadowed );
			empty = isEmpty( reached | shadowed );
		}
		if( empty && runStart < 0 ) runStart = column;
		if( !empty && runStart >= 0 )
		{
			emitQuad( vec2( float( runStart ), y ) * size, vec2( float( column ), y + 1.0 ) * size, uvec3( 0u ), uvec3( 0u ) );
			runStart = -1;
		}
	}
#else
	vec2 cell = vec2( float( tile[0] % tiles.x ), float( tile[0] / tiles.x ) );
	uvec3 reached, shadowed;
	gather( cell * size, ( cell + 1.0 ) * size, reached, shadowed );
	if( isEmpty( reached | shadowed ) ) return;
	emitQuad( cell * size, ( cell + 1.0 ) * size, reached, shadowed );
#endif
}
