// This part: the panes' outlines, and the shatter grid.

// What the outline of pane p needs beyond the pane, worked out once per pane: in 0..6 the
// directions of the centres of its polygon's sectors, one per edge; in 7 the cosine and
// sine of the jag's phase.
void outlineSectors( Piece p, out vec2 points[12] )
{
	float w = 6.28318 / p.sides;
	for( int k = 0; k < 7; k++ )
	{
		float a = float( k ) * w + 3.14159 / p.sides - p.sd;
		points[k] = vec2( cos( a ), sin( a ) );
	}
	points[7] = vec2( cos( p.sd * 5.0 ), sin( p.sd * 5.0 ) );
	for( int k = 8; k < 12; k++ ) points[k] = vec2( 0.0 );
}

// Signed outline of a pane at local point l (the pane spans -0.5..0.5), > 0 inside:
// a rectangle for strips, else a jagged polygon of 5 to 7 sides: at the angle th of l (the
// pane's seed turns it), the polygon's radius cos( pi / n ) / cos( angle to the centre of
// th's sector ), times 0.85 + 0.15 sin( 3 th + 2 seed ). The sector is the one whose centre
// l faces most, and the jag follows from th's cosine and sine, without working out th.
float shardShape( vec2 l, Piece p, int mode, vec2 sectors[7], vec2 jag )
{
	if( mode == 2 || mode == 3 ) return min( 0.5 - abs( l.x ), 0.5 - abs( l.y ) );
	float r = length( l );
	if( r < 1e-6 ) return 0.5 * p.apothem * 0.7;
	float facing = -1.0;
	for( int k = 0; k < 7; k++ )
		if( float( k ) < p.sides ) facing = max( facing, dot( l, sectors[k] ) );
	vec2 d = l / r;
	float sin3 = d.y * ( 3.0 - 4.0 * d.y * d.y ), cos3 = d.x * ( 4.0 * d.x * d.x - 3.0 );
	float jagged = 0.85 + 0.15 * ( sin3 * jag.x + cos3 * jag.y );
	return 0.5 * p.apothem * r / facing * jagged - r;
}

// Point P in pane p's own frame: the rotation undone, and squeezed towards edge-on by
// the flip.
vec2 paneLocal( Piece p, vec2 P )
{
	vec2 d = P - p.pos;
	float ca = p.turn.x, sa = p.turn.y;
	vec2 l = vec2( ca * d.x + sa * d.y, -sa * d.x + ca * d.y );
	l.x /= max( abs( p.flipCos ), 0.08 );
	return l;
}

// The shatter cell at column and row c of the grid, or -1 where the grid has none (the
// top row holds only the cells left over).
int shatterCellAt( vec2 c, float cols, float rows, int N )
{
	int j = int( c.y * cols + c.x );
	return c.x < 0.0 || c.x >= cols || c.y < 0.0 || c.y >= rows || j >= N ? -1 : j;
}

// The Voronoi seed of shatter cell j, at column and row c of the grid.
vec2 shatterSeed( vec2 c, int j, vec2 cs )
{
	vec3 hj = hash32( vec2( float( j ) * 1.37, 3.1 ) );
	return ( c + 0.5 + ( hj.xy - 0.5 ) * 0.7 ) * cs;
}

// Where pane p's local point l lies in the picture: paneLocal undone.
vec2 paneToP( Piece p, vec2 l )
{
	vec2 s = vec2( l.x * max( abs( p.flipCos ), 0.08 ), l.y );
	float ca = p.turn.x, sa = p.turn.y;
	return p.pos + vec2( ca * s.x - sa * s.y, sa * s.x + ca * s.y );
}

// Corners of the polygon that holds pane p's outline: the strip's rectangle, or the
// regular polygon of the jagged outline, which the jag only ever draws in.
int outlineCorners( Piece p, int mode ) { return mode >= 2 ? 4 : int( p.sides ); }

// Corner k of that polygon, counter-clockwise, in the units shardShape takes; a little
// larger than the outline's own so that rounding never leaves a pixel of it out.
vec2 outlineCorner( Piece p, int mode, int k )
{
	const float grow = 1.01;
	if( mode >= 2 )
	{
		vec2 square[4] = vec2[4]( vec2( 0.5, -0.5 ), vec2( 0.5, 0.5 ), vec2( -0.5, 0.5 ), vec2( -0.5, -0.5 ) );
		return square[k] * grow;
	}
	float a = 6.28318 * float( k ) / p.sides - p.sd;
	return 0.5 * grow * vec2( cos( a ), sin( a ) );
}

// Shatter cell i's part of the grid cell e (0..8, rows outer) of the 3 x 3 around its own,
// in the unbroken picture: where the seed search from that grid cell picks cell i. That is
// the grid cell's box cut by the bisector between i's seed and each other seed the search
// looks at, a convex polygon of at most 12 corners, counter-clockwise. Returns how many
// corners it has; fewer than 3 where the cell wins nothing there.
int shatterPiece( int i, int e, int N, float cols, float rows, vec2 cs, out vec2 corner[12] )
{
	vec2 own = vec2( mod( float( i ), cols ), floor( float( i ) / cols ) );
	vec2 base = own + vec2( float( e % 3 - 1 ), float( e / 3 - 1 ) );
	vec2 lo = base * cs, hi = ( base + 1.0 ) * cs;
	corner[0] = lo;
	corner[1] = vec2( hi.x, lo.y );
	corner[2] = hi;
	corner[3] = vec2( lo.x, hi.y );
	int count = 4;
	vec2 si = shatterSeed( own, i, cs );
	for( int ry = -1; ry <= 1; ry++ )
		for( int rx = -1; rx <= 1; rx++ )
		{
			vec2 c = base + vec2( float( rx ), float( ry ) );
			int j = shatterCellAt( c, cols, rows, N );
			if( j < 0 || j == i ) continue;
			// Points h nearer to si than to sj: dot( h, toward ) <= limit.
			vec2 sj = shatterSeed( c, j, cs );
			vec2 toward = 2.0 * ( sj - si );
			float limit = dot( sj, sj ) - dot( si, si );
			vec2 kept[12];
			int keptCount = 0;
			for( int k = 0; k < 12; k++ )
			{
				if( k >= count ) break;
				vec2 a = corner[k], b = corner[( k + 1 ) % count];
				float da = dot( a, toward ) - limit, db = dot( b, toward ) - limit;
				if( da <= 0.0 && keptCount < 12 ) kept[keptCount++] = a;
				if( ( da <= 0.0 ) != ( db <= 0.0 ) && keptCount < 12 ) kept[keptCount++] = a + ( b - a ) * ( da / ( da - db ) );
			}
			corner = kept;
			count = keptCount;
			if( count < 3 ) return 0;
		}
	return count;
}
